// The publishing fallback against the real backend, with its settings file present, missing and
// malformed.
#include "quillmoth/share_still/share_still.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "backend_process.hpp"
#include "quillmoth/build_config.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/share_still/percent_encoding.hpp"
#include "quillmoth/share_still/settings_file.hpp"

namespace quillmoth::share_still {
namespace {

namespace http = boost::beast::http;
using backend::testing::RunningBackend;
using backend::testing::TempDir;

constexpr std::string_view kOwnerEmail = "local-share-stills@quillmoth.invalid";
constexpr std::string_view kJpeg = "data:image/jpeg;base64,/9j/4AAQ";
constexpr std::string_view kPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
    "iZk9HQAAAABJRU5ErkJggg==";

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// The message of the command's failure, with what it wrote to standard error.
struct Failure {
    std::string message;
    std::string logged;
};

Failure failure_of(const PublishLocalStill& request, const PublishingSetup& setup) {
    ::testing::internal::CaptureStderr();
    std::string message = "(no failure)";
    try {
        (void)publish_local_share_still(request, setup);
    } catch (const CommandError& error) {
        message = error.what();
    }
    return {message, ::testing::internal::GetCapturedStderr()};
}

class PublishingFallback : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        backend_ = std::make_unique<RunningBackend>();
        publisher_ = sign_up("publisher@example.com").first;
    }
    static void TearDownTestSuite() {
        backend_.reset();
        publisher_.reset();
    }

    static std::string base() { return "http://127.0.0.1:" + std::to_string(backend_->port); }
    static std::filesystem::path settings_file() { return backend_->data_dir / "publishing.env"; }
    static std::string service_key() {
        return nlohmann::json::parse(read_file(backend_->data_dir / "secrets.json"))["serviceKey"];
    }
    static PublishingSetup setup(std::filesystem::path file = settings_file()) {
        return {std::move(file), std::string(kOwnerEmail), "https://web.example"};
    }
    static int view_status(const std::string& token) {
        return backend_->send(http::verb::get, "/view/" + token).result_int();
    }
    // The still rows of a local sketch, read as the service.
    static nlohmann::json still_rows(const std::string& local_key) {
        const std::string key = service_key();
        const auto answer = backend_->send(
            http::verb::get,
            "/rest/v1/sketches?canvas_ut_key=eq." + percent_encoded("local-still:" + local_key) +
                "&select=id,title,user_id,canvas_data,width,height",
            {}, {{"apikey", key}, {"Authorization", "Bearer " + key}});
        return nlohmann::json::parse(answer.body());
    }

    // A new account's id and access token.
    static std::pair<std::string, std::string> sign_up(const std::string& email) {
        const auto answer = nlohmann::json::parse(
            backend_
                ->send(http::verb::post, "/auth/v1/signup",
                       nlohmann::json{{"email", email}, {"password", "correct horse"}}.dump(),
                       {{"apikey", std::string(build_config::kPublishableKey)}})
                .body());
        return {answer["user"]["id"], answer["access_token"]};
    }
    static PublishLocalStill still(const std::string& local_key, bool rotate = false) {
        return {local_key, "  Harbour  ",      4,
                3,         std::string(kJpeg), "data:image/jpeg;base64,AA==",
                rotate,    *publisher_,        "2030-01-02T03:04:05.000Z"};
    }

    static std::unique_ptr<RunningBackend> backend_;
    static std::optional<std::string> publisher_;  // the signed-in user who publishes
};

std::unique_ptr<RunningBackend> PublishingFallback::backend_;
std::optional<std::string> PublishingFallback::publisher_;

TEST_F(PublishingFallback, PublishesOneStillPerSketchAndKeepsItsLinkUntilReset) {
    const Json first = publish_local_share_still(still("local-harbour"), setup());
    const std::string token = first["token"];
    EXPECT_EQ(first.dump(), Json({{"enabled", true},
                                  {"token", token},
                                  {"url", "https://web.example/view/" + token},
                                  {"viewCount", 0}})
                                .dump());
    EXPECT_EQ(view_status(token), 200);

    PublishLocalStill again = still("local-harbour");
    again.title = " \t ";
    again.snapshot = kPng;
    const Json second = publish_local_share_still(again, setup());
    EXPECT_EQ(second["token"], token);
    EXPECT_EQ(second["viewCount"], 1);
    const auto rows = still_rows("local-harbour");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["title"], "Untitled sketch");
    EXPECT_EQ(rows[0]["canvas_data"], kPng);
    EXPECT_EQ(rows[0]["width"], 4);

    const Json reset = publish_local_share_still(still("local-harbour", true), setup());
    EXPECT_NE(reset["token"], token);
    EXPECT_EQ(reset["viewCount"], 1);
    EXPECT_EQ(view_status(token), 404);
    EXPECT_EQ(view_status(reset["token"]), 200);
    EXPECT_EQ(still_rows("local-harbour")[0]["title"], "Harbour");
}

TEST_F(PublishingFallback, SharesTheStillOwnerWithTheWebApi) {
    (void)publish_local_share_still(still("local-from-host"), setup());
    // A user publishing through the web API meets the account the host found or made.
    const std::string access = sign_up("painter@example.com").second;
    const auto web = backend_->send(http::verb::post, "/api/desktop/share-still",
                                    nlohmann::json{{"localKey", "local-from-web"},
                                                   {"title", "Web"},
                                                   {"width", 4},
                                                   {"height", 3},
                                                   {"snapshot", kJpeg},
                                                   {"thumbnail", ""}}
                                        .dump(),
                                    {{"Authorization", "Bearer " + access}});
    ASSERT_EQ(web.result_int(), 200) << web.body();
    (void)publish_local_share_still(still("local-from-host"), setup());
    EXPECT_EQ(still_rows("local-from-host")[0]["user_id"],
              still_rows("local-from-web")[0]["user_id"]);
}

TEST_F(PublishingFallback, RefusesMalformedStillsBeforeAnyRequest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sketch-1", std::string(kJpeg)},
        {"local-1", "https://example.com/a.jpg"},
        {"local-1", "data:image"},
        {"local-1", "data:text/html,<b>"},
    };
    for (const auto& [key, snapshot] : cases) {
        PublishLocalStill request = still(key);
        request.snapshot = snapshot;
        // A missing settings file would fail later: the input is checked first.
        EXPECT_EQ(failure_of(request, setup("/nonexistent/publishing.env")).message,
                  "Invalid still")
            << key << " " << snapshot;
    }
}

TEST_F(PublishingFallback, ExplainsUnusableSettingsWithoutRevealingTheCredential) {
    const TempDir dir;
    const std::string key = service_key();
    const std::string url_line = "NEXT_PUBLIC_SUPABASE_URL=" + base() + "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SUPABASE_SERVICE_ROLE_KEY=" + key + "\n", "Missing NEXT_PUBLIC_SUPABASE_URL"},
        {url_line + "# SUPABASE_SERVICE_ROLE_KEY=" + key + "\n",
         "Missing SUPABASE_SERVICE_ROLE_KEY"},
        {"\x01\xff garbage without settings", "Missing NEXT_PUBLIC_SUPABASE_URL"},
        {"NEXT_PUBLIC_SUPABASE_URL=http://backend.example\nSUPABASE_SERVICE_ROLE_KEY=" + key,
         "NEXT_PUBLIC_SUPABASE_URL must be an https address or one on this computer"},
        {url_line + "SUPABASE_SERVICE_ROLE_KEY=" + key + "-wrong\n",
         "HTTP status 403 Forbidden for url (" + base() +
             "/auth/v1/admin/users?page=1&per_page=1000&filter=local-share-stills%40quillmoth."
             "invalid)"},
    };
    for (const auto& [text, expected] : cases) {
        write_file(dir.path() / "publishing.env", text);
        const Failure failure = failure_of(still("local-1"), setup(dir.path() / "publishing.env"));
        EXPECT_EQ(failure.message, expected) << text;
        EXPECT_EQ(failure.logged.find(key), std::string::npos);
    }
    for (const auto& unreadable : {dir.path() / "missing.env", dir.path()}) {
        EXPECT_EQ(failure_of(still("local-1"), setup(unreadable)).message,
                  "Could not create a view-only link (Quillmoth API unavailable).");
    }
}

TEST(PublishingSettingsFile, ReadsDotenvLinesAsTheWebApplicationWritesThem) {
    const PublishingSettings settings = parse_publishing_settings(
        "# comment\r\n"
        "  NEXT_PUBLIC_SUPABASE_URL = \"https://project.example.co//\"  \r\n"
        "OTHER=1\n"
        "no equals sign\n"
        "SUPABASE_SERVICE_ROLE_KEY=first\n"
        "SUPABASE_SERVICE_ROLE_KEY = 'sb=secret'\n");
    EXPECT_EQ(settings.backend_url, "https://project.example.co");
    EXPECT_EQ(settings.service_key, "sb=secret");

    for (const std::string url :
         {"http://127.0.0.1:5432", "http://localhost", "http://[::1]:9/", "https://x.example"}) {
        EXPECT_NO_THROW((void)parse_publishing_settings("NEXT_PUBLIC_SUPABASE_URL=" + url +
                                                        "\nSUPABASE_SERVICE_ROLE_KEY=k"))
            << url;
    }
    for (const std::string url : {"http://127.0.0.1.example", "http://user@127.0.0.1",
                                  "ftp://127.0.0.1", "127.0.0.1:80", "https://"}) {
        EXPECT_THROW((void)parse_publishing_settings("NEXT_PUBLIC_SUPABASE_URL=" + url +
                                                     "\nSUPABASE_SERVICE_ROLE_KEY=k"),
                     CommandError)
            << url;
    }
}

TEST(PublishingSettingsFile, IsFoundWhereTheLocalBackendWritesIt) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::filesystem::path expected;
    };
    const std::vector<Case> cases = {
        {{{"QUILLMOTH_PUBLISHING_ENV", "/run/p.env"}, {"HOME", "/home/a"}}, "/run/p.env"},
        {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/a"}},
         "/data/quillmoth-backend/publishing.env"},
        {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/a"}},
         "/home/a/.local/share/quillmoth-backend/publishing.env"},
        {{}, ""},
    };
    for (const auto& [environment, expected] : cases) {
        const auto lookup = [&environment](const char* name) -> const char* {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(publishing_settings_path(lookup), expected);
    }
}

TEST(PercentEncoding, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(percent_encoded("local-still:local-Ab9_.~"), "local-still%3Alocal-Ab9_.~");
    EXPECT_EQ(percent_encoded("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

}  // namespace
}  // namespace quillmoth::share_still
