// Every committed write reaches the change listener, including the rows that go with a deleted row.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quillmoth/backend/http_routes.hpp"
#include "temp_dir.hpp"

namespace quillmoth::backend {
namespace {
namespace http = boost::beast::http;
using nlohmann::json;

// Drives the routes in process against a database in a temporary directory and collects what the
// change listener is given. Members are built in declaration order and destroyed in reverse, so
// dir_ must stay ahead of database_, and changes_ ahead of service_, whose listener writes to it.
class ChangeFeedTest : public ::testing::Test {
  protected:
    // Answers the parsed body, or a null json when the response has none, since parsing empty text
    // would throw.
    json send(http::verb method, const std::string& target, const json& body = nullptr,
              const std::string& token = {}) {
        HttpRequest request{method, target, 11};
        request.set("apikey", "publishable");
        // Signup happens before there is an access token, so the publishable key then stands in as
        // the bearer.
        request.set(http::field::authorization,
                    "Bearer " + (token.empty() ? "publishable" : token));
        // Asks for the written rows back; the test takes the sketch's id from them.
        request.set("prefer", "return=representation");
        if (!body.is_null()) request.body() = body.dump();
        request.prepare_payload();
        const auto response = route_request(request, service_);
        return response.body().empty() ? json() : json::parse(response.body());
    }

    std::vector<std::string> seen() const {
        std::vector<std::string> names;
        for (const auto& change : changes_) names.push_back(change.type + " " + change.table);
        return names;
    }

    testing::TempDir dir_;
    Database database_{dir_.path()};
    std::vector<RowChange> changes_;
    Service service_{
        database_,
        {"jwt-secret", "service-key"},
        {"publishable", false, {}, "http://127.0.0.1", "stills@example.invalid", dir_.path()},
        [this](const std::vector<RowChange>& batch) {
            // Batches are appended in arrival order, so the test can address a change by its index
            // across all requests.
            changes_.insert(changes_.end(), batch.begin(), batch.end());
        }};
};

TEST_F(ChangeFeedTest, ReportsWritesAndTheRowsThatGoWithADeletedRow) {
    const json session = send(http::verb::post, "/auth/v1/signup",
                              {{"email", "feed@example.com"}, {"password", "secret-pw"}});
    const std::string token = session["access_token"];
    const json sketch = send(http::verb::post, "/rest/v1/sketches",
                             {{"title", "Feed"}, {"width", 4}, {"height", 4}}, token);
    const std::string id = sketch[0]["id"];
    send(http::verb::post, "/rest/v1/sketch_public_links",
         {{"sketch_id", id}, {"token", std::string(32, 'a')}, {"enabled", true}}, token);
    send(http::verb::patch, "/rest/v1/sketches?id=eq." + id, {{"title", "Renamed"}}, token);
    send(http::verb::delete_, "/rest/v1/sketches?id=eq." + id, nullptr, token);

    // Five requests give six changes: the one sketch delete reports the link row first, then the
    // sketch. Comparing the whole list also catches an extra or repeated change.
    EXPECT_EQ(seen(), (std::vector<std::string>{"INSERT users", "INSERT sketches",
                                                "INSERT sketch_public_links", "UPDATE sketches",
                                                "DELETE sketch_public_links", "DELETE sketches"}));
    EXPECT_EQ(changes_[3].old_record["title"], "Feed");
    EXPECT_EQ(changes_[3].record["title"], "Renamed");
    // The row removed along with the sketch still carries its old values, and enabled must be a
    // JSON boolean, as a stored 1 would not equal true.
    EXPECT_EQ(changes_[4].old_record["enabled"], true);
}

}  // namespace
}  // namespace quillmoth::backend
