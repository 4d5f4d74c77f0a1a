#include "quillmoth/desktop/headless.hpp"

#include <ostream>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/commands.hpp"

namespace quillmoth::desktop {

int run_headless_invoke(std::string_view name, std::optional<std::string_view> json_args,
                        std::ostream& out, std::ostream& err) {
    try {
        Json args = Json::object();
        if (json_args) {
            try {
                args = Json::parse(json_args->begin(), json_args->end());
            } catch (const Json::exception& error) {
                throw CommandError(error.what());
            }
        }
        const app_data::PlatformPathService paths;
        NoWindows windows;
        CommandContext context{paths, windows};
        out << dispatch_command(name, args, context).dump() << '\n' << std::flush;
        return 0;
    } catch (const std::exception& error) {
        err << error.what() << '\n' << std::flush;
        return 1;
    }
}

}  // namespace quillmoth::desktop
