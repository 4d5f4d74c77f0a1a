#pragma once

#include <string>
#include <string_view>

namespace quillmoth::share_still {

// Every byte but ASCII letters, digits and "-._~" as "%" and two upper-case hexadecimal digits.
[[nodiscard]] std::string percent_encoded(std::string_view text);

}  // namespace quillmoth::share_still
