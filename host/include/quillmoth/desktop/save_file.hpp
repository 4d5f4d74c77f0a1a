#pragma once

#include <string>
#include <string_view>

namespace quillmoth::desktop {

// Writes `data` to `path`, creating or replacing the file. The path is the one the user picked in
// the save dialog and is not restricted. The bytes go to a temporary file beside it that replaces
// the old file only once complete, so a failure leaves the old content intact. Throws
// CommandError with the operating system's text.
void save_file(const std::string& path, std::string_view data);

}  // namespace quillmoth::desktop
