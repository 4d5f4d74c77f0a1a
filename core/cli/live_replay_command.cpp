/*
 * Runs a simulated live session from a script and prints the engine's report. The arguments pass
 * through two stages: parse collects the script path and the raw numbers, then options lays those
 * numbers over the engine's defaults. Standard output is written after the runs have finished, so
 * a failure during them leaves just the error message.
 */
#include "live_replay_command.hpp"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>

#include "quillmoth/engine/live_replay.hpp"
#include "read_input.hpp"

namespace quillmoth::cli {

namespace {

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::string script;
    // Holds just the options that were given, keyed with their dashes; a missing key means the
    // engine's default applies.
    std::map<std::string, std::uint64_t> numbers;
};

std::uint64_t wholeNumber(std::string_view name, std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing into an unsigned type refuses "-1", and a value above 2^64 - 1 sets error. The end
    // check refuses trailing text such as "8x".
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(std::string(name) + " must be a whole number");
    }
    return value;
}

Arguments parse(std::span<const std::string_view> args) {
    Arguments parsed;
    // A separate flag is used because an empty argument is also accepted as the script, so
    // script.empty() could not tell whether one was given.
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--participants" || arg == "--seed" || arg == "--runs" || arg == "--width" ||
            arg == "--height") {
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a value");
            parsed.numbers[std::string(arg)] = wholeNumber(arg, args[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        } else if (haveScript) {
            throw UsageError("live-replay takes one SCRIPT");
        } else {
            parsed.script = std::string(arg);
            haveScript = true;
        }
    }
    if (!haveScript) throw UsageError("live-replay takes one SCRIPT");
    return parsed;
}

engine::LiveReplayOptions options(const Arguments& arguments) {
    engine::LiveReplayOptions options;
    const auto number = [&arguments](const char* name, std::uint64_t fallback) {
        const auto it = arguments.numbers.find(name);
        return it == arguments.numbers.end() ? fallback : it->second;
    };
    const auto side = [&number](const char* name, int fallback) {
        const std::uint64_t value = number(name, static_cast<std::uint64_t>(fallback));
        // Compared as 64-bit before the cast, so a value too large for an int is refused instead
        // of changing in the conversion.
        if (value < 1 || value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            throw UsageError(std::string(name) + " must be at least 1");
        }
        return static_cast<int>(value);
    };
    // Each fallback is the field's current value, so the defaults live in LiveReplayOptions and
    // not here.
    options.width = side("--width", options.width);
    options.height = side("--height", options.height);
    options.participants = number("--participants", options.participants);
    options.seed = number("--seed", options.seed);
    options.runs = number("--runs", options.runs);
    return options;
}

}  // namespace

std::string liveReplayUsage() {
    return "       quillmoth-cli live-replay SCRIPT --participants N --seed S --runs K\n"
           "                     [--width W] [--height H]\n";
}

int runLiveReplayCommand(std::span<const std::string_view> args) {
    try {
        const Arguments arguments = parse(args);
        const auto results = engine::runLiveReplay(readInput(arguments.script), options(arguments));
        std::cout << engine::liveReplayReport(results);
        return 0;
    } catch (const UsageError& error) {
        // The usage text starts with seven spaces; dropping six leaves one after "usage:", which
        // keeps its second line aligned.
        std::cerr << "quillmoth-cli: " << error.what() << "\nusage:" << liveReplayUsage().substr(6);
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "quillmoth-cli: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace quillmoth::cli
