#include "quillmoth/desktop/save_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::desktop {

void save_file(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw_errno();
    try {
        app_data::write_all(fd, data);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw_errno();
}

}  // namespace quillmoth::desktop
