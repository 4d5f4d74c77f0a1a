// Select-by-id latency of the table interface against GET /health on the same server (the
// floor): one keep-alive connection over loopback, 10,000 rows, as a signed-in user (token check,
// access rule and all). Prints p50, p99, throughput and the ratio of the p50s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_backend.hpp"
#include "latency.hpp"

namespace {
using namespace quillmoth::backend::bench;
using nlohmann::json;

constexpr int kRows = 10000;
constexpr int kSamples = 20000;

}  // namespace

int main() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qm-bench-" + std::to_string(getpid()));
    int status = 0;
    {
        Backend backend(dir);
        Connection connection(backend.port());
        const std::string token = signed_up_token(connection);
        std::vector<std::string> ids;
        for (int batch = 0; batch < kRows / 1000; ++batch) {
            json rows = json::array();
            for (int i = 0; i < 1000; ++i) {
                rows.push_back({{"title", "Sketch " + std::to_string(batch * 1000 + i)},
                                {"width", 800},
                                {"height", 600},
                                {"canvas_data", "{\"__v\":1,\"layers\":[]}"}});
            }
            const auto inserted = connection.send(http::verb::post, "/rest/v1/sketches?select=id",
                                                  token, rows.dump());
            for (const auto& row : json::parse(inserted.body())) ids.push_back(row["id"]);
        }
        if (ids.size() != kRows) throw std::runtime_error("rows were not inserted");
        std::mt19937 random(7);
        std::vector<std::string> targets;
        for (int i = 0; i < kSamples; ++i) {
            targets.push_back("/rest/v1/sketches?select=id,title,width,height,updated_at&id=eq." +
                              ids[random() % ids.size()]);
        }
        const Stats floor = measure(kSamples, [&](int) {
            if (connection.send(http::verb::get, "/health", token).result() != http::status::ok)
                throw std::runtime_error("health failed");
        });
        const Stats select = measure(kSamples, [&](int i) {
            if (connection.send(http::verb::get, targets[i], token).body().size() < 10)
                throw std::runtime_error("select failed");
        });
        std::printf("%-24s %10s %10s %12s\n", "request", "p50 (us)", "p99 (us)", "requests/s");
        std::printf("%-24s %10.1f %10.1f %12.0f\n", "GET /health (floor)", floor.p50_us,
                    floor.p99_us, floor.per_second);
        std::printf("%-24s %10.1f %10.1f %12.0f\n", "select by id (10k rows)", select.p50_us,
                    select.p99_us, select.per_second);
        const double ratio = select.p50_us / floor.p50_us;
        std::printf("select-by-id p50 / health p50 = %.2fx (goal <= 2x)\n", ratio);
    }
    std::filesystem::remove_all(dir);
    return status;
}
