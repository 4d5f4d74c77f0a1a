/*
 * Replays a script of operations through several engines joined by a simulated channel and checks
 * whether they end up with the same layers. The script is parsed in full first, so a malformed
 * line stops everything before an engine is built. Each run then builds fresh engines, lets the
 * actor of each line perform it, posts what it broadcast and delivers waiting events from randomly
 * picked queues. After the last line the channel is emptied before the stacks are compared, since
 * events still waiting would show up as differences. Delivery order depends only on the seed in
 * the options.
 */
#include "quillmoth/engine/live_replay.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>

#include "quillmoth/brush/brush_definition.hpp"
#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/bundled_image_decoder.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/operations.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/replay.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

using Json = nlohmann::json;

// One parsed line of the script. operation is never null once parseScript has stored the line, and
// number counts from 1 with blank lines included, so error messages match the script text.
struct ScriptLine {
    std::size_t participant = 0;
    std::size_t number = 0;
    const Operation* operation = nullptr;
    Json arguments;
};

struct LiveEvent {
    std::string name;
    Json payload;
};

std::vector<ScriptLine> parseScript(std::string_view script, std::size_t participants) {
    std::vector<ScriptLine> lines;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start <= script.size()) {
        // The last line may lack a newline: find then gives npos, min turns it into the script's
        // size, and start becomes size + 1, which ends the loop. For "a\nb" the ends are 1 and 3.
        const std::size_t end = std::min(script.find('\n', start), script.size());
        std::string_view text = script.substr(start, end - start);
        start = end + 1;
        ++number;
        if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        auto parsed = brush::readJson(text);
        if (!parsed || !parsed->is_object()) {
            throw ReplayError(where + "not a JSON object of at most " +
                              std::to_string(brush::kMaxJsonDepth) + " levels");
        }
        const auto who = parsed->find("participant");
        // With 3 participants the accepted values are 0, 1 and 2. A negative or fractional number
        // is not stored as unsigned, so it is refused as well.
        if (who == parsed->end() || !who->is_number_unsigned() ||
            who->get<std::size_t>() >= participants) {
            throw ReplayError(where + "\"participant\" must be a number below " +
                              std::to_string(participants));
        }
        const auto op = parsed->find("op");
        if (op == parsed->end() || !op->is_string()) throw ReplayError(where + "missing \"op\"");
        const Operation* operation = findOperation(op->get<std::string>());
        if (operation == nullptr) {
            throw ReplayError(where + "unknown operation '" + op->get<std::string>() + "'");
        }
        ScriptLine line{who->get<std::size_t>(), number, operation, {}};
        // Removed before the arguments are read, because the participant belongs to this replay
        // and not to the operation.
        parsed->erase("participant");
        try {
            line.arguments = operationArguments(*operation, *parsed);
        } catch (const std::exception& error) {
            throw ReplayError(where + error.what());
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// One participant: an engine on hand-driven ports whose broadcasts are collected.
struct Participant {
    // Seeding with index + 1 gives participants different random numbers, yet the same ones again
    // in every run.
    Participant(int width, int height, std::size_t index)
        : random(index + 1),
          engine(std::make_unique<SketchEngine>(
              width, height,
              EnginePorts{std::make_unique<brush::CpuCompositor>(), scheduler, decoder, random})) {
        engine->setCollabUserId("participant-" + std::to_string(index));
        // The callback captures this, so a Participant must stay at one address. runOnce holds
        // each behind a unique_ptr, which a growing vector moves without moving the object.
        engine->setCollabBroadcast([this](const std::string& name, const Json& payload) {
            sent.push_back({name, payload});
        });
    }
    // Called after each operation and each delivery, since the scheduler is driven by hand and
    // scheduled work has to run before the next step looks at the engine.
    void settle() {
        if (engine->liquifyRunning()) {
            scheduler.runSoonTasks();
        } else {
            scheduler.drain();
        }
    }

    // The ports are declared before the engine so that they are built first and destroyed after
    // it.
    ManualFrameScheduler scheduler;
    BundledImageDecoder decoder;
    SeededRandomSource random;
    std::unique_ptr<SketchEngine> engine;
    std::vector<LiveEvent> sent;
};

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Hands an event to the entry point of its group, as the live session does.
void deliver(SketchEngine& engine, const LiveEvent& event) {
    const std::string& name = event.name;
    if (isOneOf(name, {"stroke:begin", "stroke:points", "stroke:end", "stroke:cancel"})) {
        engine.applyCollabStroke(name, event.payload);
    } else if (name == "fill:apply") {
        engine.applyCollabFill(event.payload);
    } else if (name.starts_with("text:")) {
        engine.applyCollabText(name, event.payload);
    } else if (name.starts_with("shape:")) {
        engine.applyCollabShape(name, event.payload);
    } else if (isOneOf(name, {"layer:add", "layer:delete", "layer:update", "layer:reorder",
                              "layer:pixels", "layer:restore"})) {
        engine.applyCollabLayer(name, event.payload);
    } else {
        // The names above are matched in full because layer:undo, layer:delete:undo and
        // layer:delete:redo also start with "layer:" but belong to the history entry point, as do
        // the canvas events.
        engine.applyCollabHistory(name, event.payload);
    }
}

// The channel: one queue per sender and receiver, so each sender's order holds for every
// receiver while senders interleave differently everywhere.
class SimulatedChannel {
  public:
    SimulatedChannel(std::size_t participants, std::uint64_t seed)
        : count_(participants), random_(seed), queues_(participants * participants) {}

    void post(std::size_t sender, const std::vector<LiveEvent>& events) {
        for (std::size_t receiver = 0; receiver < count_; ++receiver) {
            if (receiver == sender) continue;
            // Queues lie in rows by sender. With 3 participants, sender 2 to receiver 1 is queue 2
            // * 3 + 1 = 7, and deliverSome gets the receiver back as 7 % 3 = 1. The queue from a
            // participant to itself stays empty.
            auto& queue = queues_[sender * count_ + receiver];
            queue.insert(queue.end(), events.begin(), events.end());
        }
    }
    // Delivers up to `most` events, each from a queue picked at random.
    void deliverSome(std::vector<std::unique_ptr<Participant>>& participants, std::size_t most) {
        for (std::size_t i = 0; i < most; ++i) {
            // Rebuilt for every event, because each delivery can empty a queue. Picking only among
            // filled queues lets a call with a huge limit end as soon as nothing waits.
            std::vector<std::size_t> waiting;
            for (std::size_t q = 0; q < queues_.size(); ++q) {
                if (!queues_[q].empty()) waiting.push_back(q);
            }
            if (waiting.empty()) return;
            const std::size_t q = waiting[random_.next64() % waiting.size()];
            Participant& receiver = *participants[q % count_];
            deliver(*receiver.engine, queues_[q].front());
            queues_[q].pop_front();
            receiver.settle();
        }
    }
    // A random number of deliveries, 0 to 3.
    std::size_t pause() { return random_.next64() % 4; }

  private:
    std::size_t count_;
    SeededRandomSource random_;
    std::vector<std::deque<LiveEvent>> queues_;
};

// The session shares every brush a participant picks: each receiver knows it by its id.
void shareBrush(std::vector<std::unique_ptr<Participant>>& participants, const ScriptLine& line) {
    // The line number gives each setBrush line its own id. Every engine learns the brush at once,
    // outside the channel, so it is known before any later event is delivered.
    const std::string id = "brush-" + std::to_string(line.number);
    participants[line.participant]->engine->setBrushId(id);
    const brush::BrushDefinition definition = brush::normalizeBrushDefinition(
        brush::OrderedJson::parse(line.arguments.at("definition").dump()));
    for (auto& participant : participants)
        participant->engine->setCollabBrush(id, definition, nullptr);
}

// Positions where some layer (matched by stack position, a missing one read as transparent)
// holds other bytes in the two stacks.
std::size_t differingPixels(const SketchEngine& a, const SketchEngine& b) {
    // The size is taken from a alone, so both engines must have the same canvas size.
    const std::size_t pixels = static_cast<std::size_t>(a.width()) * a.height();
    std::vector<bool> differs(pixels, false);
    const std::size_t depth = std::max(a.layers().size(), b.layers().size());
    const auto bytesAt = [](const SketchEngine& e, std::size_t layer, std::size_t pixel) {
        std::array<std::uint8_t, 4> out{};
        if (layer < e.layers().size()) {
            const auto bytes = e.layers()[layer].canvas->bytes();
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pixel * 4), 4, out.begin());
        }
        return out;
    };
    for (std::size_t layer = 0; layer < depth; ++layer) {
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            // A position counts once however many layers differ there. Once marked, it skips the
            // byte comparison for the layers above.
            if (!differs[pixel] && bytesAt(a, layer, pixel) != bytesAt(b, layer, pixel)) {
                differs[pixel] = true;
            }
        }
    }
    return static_cast<std::size_t>(std::count(differs.begin(), differs.end(), true));
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The number of layers, their order, their metadata and their bytes must all match, so two stacks
// with equal pixels but different layer names are not the same.
bool sameStack(const SketchEngine& a, const SketchEngine& b) {
    return std::equal(a.layers().begin(), a.layers().end(), b.layers().begin(), b.layers().end(),
                      [](const LayerRecord& x, const LayerRecord& y) {
                          return x.meta() == y.meta() &&
                                 sameBytes(x.canvas->bytes(), y.canvas->bytes());
                      });
}

// Each participant is held against the first, so a run with a single one compares nothing. A stack
// that differs only in metadata makes the run not identical with 0 differing pixels. The pixel
// figure is the largest of the comparisons, not their sum: 12 and 30 give 30.
LiveRunResult compare(const std::vector<std::unique_ptr<Participant>>& participants) {
    LiveRunResult result;
    const SketchEngine& first = *participants.front()->engine;
    for (std::size_t i = 1; i < participants.size(); ++i) {
        const SketchEngine& other = *participants[i]->engine;
        if (sameStack(first, other)) continue;
        result.identical = false;
        result.differingPixels = std::max(result.differingPixels, differingPixels(first, other));
    }
    return result;
}

LiveRunResult runOnce(const std::vector<ScriptLine>& lines, const LiveReplayOptions& options,
                      std::uint64_t seed) {
    std::vector<std::unique_ptr<Participant>> participants;
    for (std::size_t i = 0; i < options.participants; ++i) {
        participants.push_back(std::make_unique<Participant>(options.width, options.height, i));
    }
    SimulatedChannel channel(options.participants, seed);
    for (const ScriptLine& line : lines) {
        // Delivering before the line, and often only part of what waits, lets the actor work on a
        // stack that lags behind the others, which is the situation the replay is meant to
        // exercise.
        channel.deliverSome(participants, channel.pause());
        Participant& actor = *participants[line.participant];
        try {
            (void)line.operation->run(*actor.engine, line.arguments);
        } catch (const std::exception& error) {
            throw ReplayError("line " + std::to_string(line.number) + ": " + error.what());
        }
        if (line.operation->name == "setBrush") shareBrush(participants, line);
        // Settled before posting, so events broadcast by scheduled work go out together with those
        // of the operation itself.
        actor.settle();
        channel.post(line.participant, actor.sent);
        actor.sent.clear();
    }
    channel.deliverSome(participants, std::numeric_limits<std::size_t>::max());
    // Called while the engines still exist; they are destroyed when this function returns, so the
    // callback must not keep the reference.
    if (options.inspect) options.inspect(*participants.front()->engine);
    return compare(participants);
}

}  // namespace

// Each run takes its seed from one generator started at options.seed, so runs differ in their
// deliveries and asking for more runs leaves the earlier ones unchanged. Counts out of range throw
// before the script is read.
std::vector<LiveRunResult> runLiveReplay(std::string_view script,
                                         const LiveReplayOptions& options) {
    if (options.participants < 1 || options.participants > kMaxLiveParticipants) {
        throw std::invalid_argument("--participants must be 1 to " +
                                    std::to_string(kMaxLiveParticipants));
    }
    if (options.runs < 1 || options.runs > kMaxLiveRuns) {
        throw std::invalid_argument("--runs must be 1 to " + std::to_string(kMaxLiveRuns));
    }
    const std::vector<ScriptLine> lines = parseScript(script, options.participants);
    SeededRandomSource runSeeds(options.seed);
    std::vector<LiveRunResult> results;
    for (std::size_t run = 0; run < options.runs; ++run) {
        results.push_back(runOnce(lines, options, runSeeds.next64()));
    }
    return results;
}

// Runs are numbered from 1, so a first result without differences reads "run 1: identical, 0
// differing pixels".
std::string liveReplayReport(const std::vector<LiveRunResult>& results) {
    std::string out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        out += "run " + std::to_string(i + 1) + ": " +
               (results[i].identical ? "identical" : "differs") + ", " +
               std::to_string(results[i].differingPixels) + " differing pixels\n";
    }
    return out;
}

}  // namespace quillmoth::engine
