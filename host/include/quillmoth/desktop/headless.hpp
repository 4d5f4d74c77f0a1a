#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace quillmoth::desktop {

// `quillmoth --invoke NAME [JSON-ARGS]`: runs one command without a window through the same
// dispatcher as the page's bridge. Prints the JSON result on `out` and answers 0, or prints the
// error text on `err` and answers 1.
// `quillmoth --invoke` without a command: prints the usage on `err` and answers 2.
int print_invoke_usage(std::ostream& err);

int run_headless_invoke(std::string_view name, std::optional<std::string_view> json_args,
                        std::ostream& out, std::ostream& err);

}  // namespace quillmoth::desktop
