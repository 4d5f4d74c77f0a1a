/*
 * Passes requests straight to route_request, with no socket, and checks the status, headers and
 * body that come back. The fixture puts a Service over a database in a temporary directory, and
 * its send answers the whole response so that headers can be read too. The header check at the end
 * calls its function directly and needs no fixture.
 */
#include "quillmoth/backend/http_routes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quillmoth/backend/schema.hpp"
#include "temp_dir.hpp"

namespace quillmoth::backend {
namespace {
namespace http = boost::beast::http;

class HttpRoutesTest : public ::testing::Test {
  protected:
    HttpResponse send(http::verb method, std::string_view target) {
        // The 11 is Beast's way of writing HTTP/1.1.
        HttpRequest request{method, boost::beast::string_view(target.data(), target.size()), 11};
        request.keep_alive(true);
        return route_request(request, service_);
    }

    testing::TempDir dir_;
    Database database_{dir_.path()};
    // Holds a reference-like tie to database_, which is why it is declared last; the empty final
    // argument stands where a change listener could go.
    Service service_{
        database_,
        {"jwt-secret", "service-key"},
        {"publishable", false, {}, "http://127.0.0.1", "stills@example.invalid", dir_.path()},
        {}};
};

TEST_F(HttpRoutesTest, HealthReportsVersionAndSchema) {
    // The query is there to show that the path alone picks the route.
    const auto response = send(http::verb::get, "/health?probe=1");
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(response[http::field::content_type], "application/json; charset=utf-8");
    const auto body = nlohmann::json::parse(response.body());
    EXPECT_EQ(body["status"], "ok");
    EXPECT_EQ(body["version"], "0.1.5");
    // Counting the migrations keeps this true when one is added, while the version text above has
    // to be changed by hand.
    EXPECT_EQ(body["schemaVersion"], static_cast<int>(schema_migrations().size()));
}

TEST_F(HttpRoutesTest, EveryAnswerAllowsCrossOriginReads) {
    // A success, a preflight, a wrong method and an unknown path, since refusals need the
    // cross-origin header as well for a browser to show them to the page.
    for (const auto& [method, target, status] :
         std::vector<std::tuple<http::verb, std::string_view, http::status>>{
             {http::verb::get, "/health", http::status::ok},
             {http::verb::options, "/health", http::status::no_content},
             {http::verb::post, "/health", http::status::method_not_allowed},
             {http::verb::get, "/nothing-here", http::status::not_found},
         }) {
        const auto response = send(method, target);
        EXPECT_EQ(response.result(), status) << target;
        EXPECT_EQ(response[http::field::access_control_allow_origin], "*") << target;
        EXPECT_EQ(response[http::field::content_length], std::to_string(response.body().size()));
    }
}

TEST(HeaderValues, AnythingThatCouldEndAHeaderIsUnsafe) {
    // A tab may stay, but carriage return, line feed, NUL and DEL are refused. The NUL case gives
    // its length, 3, because a plain literal would end after the x.
    for (const auto& [value, safe] : std::vector<std::pair<std::string, bool>>{
             {"image/png", true},
             {"text/plain; charset=utf-8\t", true},
             {"image/png\r\nSet-Cookie: a=b", false},
             {"x\ny", false},
             {std::string("x\0y", 3), false},
             {"x\x7fy", false},
         }) {
        HttpResponse response;
        response.set(http::field::content_type, value);
        EXPECT_EQ(header_values_are_safe(response), safe) << value;
    }
}

}  // namespace
}  // namespace quillmoth::backend
