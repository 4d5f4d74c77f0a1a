/*
 * Fills the server with sketches of a new user, then times GET /health and lookups of single
 * sketches over the same connection. Both series use the same token and number of samples, so
 * their difference comes from the endpoint rather than the setup.
 */
#pragma once
// Select-by-id latency of the table interface against GET /health on the same server (the
// floor): one keep-alive connection over loopback, 10,000 rows, as a signed-in user (token check,
// access rule and all).
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_backend.hpp"
#include "latency.hpp"

namespace quillmoth::backend::bench {

struct SelectById {
    Stats health;
    Stats select;
};

inline std::vector<std::string> inserted_sketch_ids(Connection& connection,
                                                    const std::string& token, int count) {
    std::vector<std::string> ids;
    // Inserts go in batches of 1000, so `count` must be a multiple of that: 10000 makes ten
    // batches, while 2500 would insert 2000 rows and fail the check at the end.
    for (int batch = 0; batch < count / 1000; ++batch) {
        nlohmann::json rows = nlohmann::json::array();
        for (int i = 0; i < 1000; ++i) {
            rows.push_back({{"title", "Sketch " + std::to_string(batch * 1000 + i)},
                            {"width", 800},
                            {"height", 600},
                            {"canvas_data", "{\"__v\":1,\"layers\":[]}"}});
        }
        const auto inserted =
            connection.send(http::verb::post, "/rest/v1/sketches?select=id", token, rows.dump());
        for (const auto& row : nlohmann::json::parse(inserted.body())) ids.push_back(row["id"]);
    }
    if (ids.size() != static_cast<std::size_t>(count))
        throw std::runtime_error("rows were not inserted");
    return ids;
}

inline SelectById measure_select_by_id(unsigned short port, int samples) {
    constexpr int kRows = 10000;
    Connection connection(port);
    const std::string token = signed_up_token(connection);
    const std::vector<std::string> ids = inserted_sketch_ids(connection, token, kRows);
    // The fixed seed picks the same sequence of row positions in every run.
    std::mt19937 random(7);
    // The targets are built beforehand to keep string work out of the timed requests.
    std::vector<std::string> targets;
    for (int i = 0; i < samples; ++i) {
        targets.push_back("/rest/v1/sketches?select=id,title,width,height,updated_at&id=eq." +
                          ids[random() % ids.size()]);
    }
    const Stats health = measure(samples, [&](int) {
        if (connection.send(http::verb::get, "/health", token).result() != http::status::ok)
            throw std::runtime_error("health failed");
    });
    const Stats select = measure(samples, [&](int i) {
        // A lookup that finds nothing answers "[]", two bytes, so a body this short means no row
        // came back.
        if (connection.send(http::verb::get, targets[static_cast<std::size_t>(i)], token)
                .body()
                .size() < 10)
            throw std::runtime_error("select failed");
    });
    return {health, select};
}

}  // namespace quillmoth::backend::bench
