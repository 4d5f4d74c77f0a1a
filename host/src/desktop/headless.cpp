/*
 * Runs one command without a window and reports through the given streams and the returned exit
 * status. The JSON arguments, when present, are parsed and checked for repeated keys before
 * dispatch. The result goes to `out` with status 0, an exception's text to `err` with status 1,
 * and the usage text comes with status 2.
 */
#include "quillmoth/desktop/headless.hpp"

#include <ostream>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/commands.hpp"
#include "quillmoth/desktop/request_json.hpp"

namespace quillmoth::desktop {

int print_invoke_usage(std::ostream& err) {
    err << "usage: quillmoth --invoke COMMAND [JSON-ARGUMENTS]\n" << std::flush;
    return 2;
}

int run_headless_invoke(std::string_view name, std::optional<std::string_view> json_args,
                        std::ostream& out, std::ostream& err) {
    try {
        Json args = Json::object();
        if (json_args) {
            ParsedJson parsed = parse_request_json(*json_args);
            if (parsed.duplicate)
                throw CommandError(duplicate_argument_error(name, *parsed.duplicate));
            args = std::move(parsed.value);
        }
        const app_data::PlatformPathService paths;
        NoWindows windows;
        CommandContext context{paths, windows};
        // Dispatch and serialisation finish before the first write, so `out` stays empty when
        // either throws.
        out << dispatch_command(name, std::move(args), context).dump() << '\n' << std::flush;
        return 0;
    } catch (const std::exception& error) {
        err << error.what() << '\n' << std::flush;
        return 1;
    }
}

}  // namespace quillmoth::desktop
