// The public view of a 4K cloud sketch: the first view after a change (the engine draws the
// picture) and repeated views (page and cached picture), against a static file of the same size
// served by the same server (the floor). One keep-alive connection over loopback.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "bench_backend.hpp"
#include "quillmoth/engine/replay.hpp"

namespace {
using namespace quillmoth::backend::bench;
using nlohmann::json;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kFirstViews = 5;
constexpr int kRepeatedViews = 300;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// A 4K document with two layers of long pen and pencil strokes, as the program saves it.
std::string four_k_content() {
    // The script holds one JSON operation on each line.
    std::string script = R"({"op":"setTool","tool":"pen","brushSize":24,"colorRgb":[20,40,90]})"
                         "\n";
    for (int row = 0; row < 12; ++row) {
        // Rows 0 to 5 are pen strokes on the first layer; rows 6 to 11 are pencil strokes on the
        // added one.
        if (row == 6) {
            script += R"({"op":"addLayer"})"
                      "\n"
                      R"({"op":"setTool","tool":"pencil","brushSize":16,"colorRgb":[160,30,30]})"
                      "\n";
        }
        // The rows start at y = 100 and end at 100 + 11 * 170 = 1970. With the swing of 80 either
        // way, the points stay between 20 and 2050, inside the canvas height.
        const int y = 100 + row * 170;
        script += R"({"op":"beginStroke","x":60,"y":)" + std::to_string(y) + "}\n";
        json points = json::array();
        // From 120 to 3720 in steps of 60 gives 61 points. They zigzag: x = 120 lies 80 below the
        // row's line, x = 180 lies 80 above it.
        for (int x = 120; x < kWidth - 60; x += 60) {
            points.push_back({{"x", x}, {"y", y + ((x / 60) % 2 == 0 ? 80 : -80)}});
        }
        script += json{{"op", "addStrokePoints"}, {"points", points}}.dump() + "\n";
        script += R"({"op":"endStroke"})"
                  "\n";
    }
    return quillmoth::engine::replay(script, kWidth, kHeight).content;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` `count` times in a row and returns runs per second. One run may hold several
// requests, so rates are comparable only with that in mind.
template <typename Work>
double per_second(int count, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) work(i);
    return count / seconds_since(start);
}

}  // namespace

int main() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qm-view-bench-" + std::to_string(getpid()));
    {
        // The scope ends the connection and then the server before the directory is deleted.
        Backend backend(dir);
        Connection connection(backend.port());
        const std::string token = signed_up_token(connection);
        const std::string content = four_k_content();
        const auto made = connection.send(http::verb::post, "/rest/v1/sketches?select=id", token,
                                          json{{"title", "Bench"},
                                               {"width", kWidth},
                                               {"height", kHeight},
                                               {"canvas_data", content},
                                               {"size_bytes", content.size()}}
                                              .dump());
        // at(0) throws unless the answer is an array with a row in it, so a refused insert stops
        // the benchmark here.
        const std::string sketch_id = json::parse(made.body()).at(0)["id"];
        connection.send(
            http::verb::post, "/rest/v1/sketch_public_links", token,
            json{{"sketch_id", sketch_id}, {"token", kToken}, {"enabled", true}}.dump());
        const std::string page = std::string("/view/") + kToken;
        const std::string image = page + "/image";

        // Each first view follows a change of the sketch, which drops its cached picture.
        std::size_t picture_bytes = 0;
        // Each timed run is three requests: the change, the page and the picture. The title
        // differs from run to run ("Bench 0" to "Bench 4"), and the size of the last picture is
        // kept for the static file.
        const double first = per_second(kFirstViews, [&](int i) {
            connection.send(http::verb::patch, "/rest/v1/sketches?id=eq." + sketch_id, token,
                            json{{"title", "Bench " + std::to_string(i)}}.dump());
            connection.get_ok(page);
            picture_bytes = connection.get_ok(image).size();
        });

        std::filesystem::create_directories(dir / "releases");
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before it is requested. It can be written only now, when the picture's size is
        // known.
        std::ofstream(dir / "releases" / "same-size.png", std::ios::binary)
            << std::string(picture_bytes, 'x');
        const double floor = per_second(
            kRepeatedViews, [&](int) { connection.get_ok("/desktop/releases/same-size.png"); });
        const double pictures = per_second(kRepeatedViews, [&](int) { connection.get_ok(image); });
        // One view is two requests while the floor is a single one, so the ratio of views to floor
        // printed below compares a pair with one download.
        const double views = per_second(kRepeatedViews, [&](int) {
            connection.get_ok(page);
            connection.get_ok(image);
        });

        std::printf("4K sketch (%dx%d), picture %.1f MiB, content %.1f MiB\n", kWidth, kHeight,
                    static_cast<double>(picture_bytes) / 1048576.0,
                    static_cast<double>(content.size()) / 1048576.0);
        std::printf("%-40s %12s\n", "request", "per second");
        std::printf("%-40s %12.2f\n", "first view after a change (page+picture)", first);
        std::printf("%-40s %12.1f\n", "repeated view (page+picture)", views);
        std::printf("%-40s %12.1f\n", "cached picture alone", pictures);
        std::printf("%-40s %12.1f\n", "static file of the same size (floor)", floor);
        std::printf("repeated view / floor = %.2fx, cached picture / floor = %.2fx\n",
                    views / floor, pictures / floor);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
