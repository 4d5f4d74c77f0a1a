/*
 * Tests the pieces that receive a sign-in callback over HTTP: first the text functions alone, then
 * a running server over real TCP connections. In the second part the server runs on its own thread
 * and reports to a RecordingSink, whose mutex-guarded log the test thread reads. An exchange shows
 * the answer the client gets, and waiting on the sink shows what the application was asked to do.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "quillmoth/oauth/callback_http.hpp"
#include "quillmoth/oauth/callback_server.hpp"
#include "tcp_client.hpp"

namespace quillmoth::oauth {
namespace {

using quillmoth::testing::TcpClient;

TEST(CallbackHttp, FindsTheTargetOfTheFirstLine) {
    // The target is the second word of the first line, whatever the method and however many spaces
    // or tabs surround it. A word after the line break does not count, and the invalid byte FF
    // comes out as EF BF BD, the replacement character U+FFFD.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"GET /callback?code=abc HTTP/1.1\r\nHost: x\r\n\r\n", "/callback?code=abc"},
        {"POST /callback HTTP/1.1\r\n", "/callback"},
        {"GET   \t/x#frag%20y   HTTP/1.1", "/x#frag%20y"},
        {"GET\r\n/callback", std::nullopt},
        {"GET", std::nullopt},
        {"", std::nullopt},
        {"GET /caf\xC3\xA9\xFF", "/caf\xC3\xA9\xEF\xBF\xBD"},
    };
    for (const auto& [request, target] : cases)
        EXPECT_EQ(request_target(request), target) << request;
    // Only the beginning of the target is compared, and case matters.
    EXPECT_TRUE(is_callback_target("/callbackfoo"));
    EXPECT_FALSE(is_callback_target("/Callback"));
}

TEST(CallbackHttp, DecodesInvalidUtf8WithReplacementCharacters) {
    EXPECT_EQ(decode_utf8_lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");  // truncated sequence
    // The replace call leaves an empty string, so the expected value is three replacement
    // characters, one for each byte of the surrogate. The truncated sequence above gives one for
    // its two bytes.
    EXPECT_EQ(decode_utf8_lossy("\xED\xA0\x80"),
              std::string(3, 'x').replace(0, 3, "") +
                  "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(decode_utf8_lossy("\xF0\x9F\x96\x8C"), "\xF0\x9F\x96\x8C");
}

TEST(CallbackHttp, AnswersAreByteExact) {
    EXPECT_EQ(not_found_response().size(), 64U);
    const std::string ok = signed_in_response();
    const auto header_end = ok.find("\r\n\r\n");
    ASSERT_NE(header_end, std::string::npos);
    // The expected length is what follows the blank line, so the header has to count the body in
    // bytes.
    EXPECT_EQ(ok.substr(0, header_end + 4),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(ok.size() - header_end - 4) +
                  "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n");
    const std::string body = ok.substr(header_end + 4);
    EXPECT_NE(body.find("You're signed in"), std::string::npos);
    EXPECT_NE(body.find("You can close this tab and return to Quillmoth."), std::string::npos);
    EXPECT_EQ(body.find("<script"), std::string::npos);
}

// Collects what the listener asks of the application.
class RecordingSink final : public CallbackSink {
  public:
    // Called on the serving thread. It wakes nobody, since the waiting side counts only the emits.
    void raise_main_window() override {
        const std::lock_guard lock(mutex_);
        log_.emplace_back("raise");
    }
    void emit_callback(const std::string& url) override {
        const std::lock_guard lock(mutex_);
        log_.push_back("emit " + url);
        changed_.notify_all();
    }
    // Blocks without a time limit until at least `count` emits are logged, then returns a copy of
    // the whole log, raises included. The condition is tested under the lock before sleeping, so
    // an emit that came earlier is not missed.
    std::vector<std::string> wait_for_emits(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return static_cast<std::size_t>(std::count_if(
                       log_.begin(), log_.end(),
                       [](const auto& e) { return e.rfind("emit", 0) == 0; })) >= count;
        });
        return log_;
    }
    std::vector<std::string> log() {
        const std::lock_guard lock(mutex_);
        return log_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
};

class CallbackListener : public ::testing::Test {
  protected:
    // The order of these members matters: the thread starts as soon as it is constructed and uses
    // the server and the sink, so both must exist by then. The tests ask the server for its port
    // instead of assuming one.
    CallbackServer server{0};
    RecordingSink sink;
    std::thread serving{[this] { server.serve(sink); }};

    ~CallbackListener() override {
        // Serving has to end before the join can return, and a std::thread destroyed while still
        // joinable would terminate the program.
        server.stop();
        serving.join();
    }

    std::string exchange(std::string_view request) const {
        const TcpClient client(server.port());
        client.send_all(request);
        return client.receive_all();
    }
};

TEST_F(CallbackListener, ServesTheSignedInPageRaisesTheWindowAndEmitsTheUrl) {
    EXPECT_EQ(exchange("GET /callback?code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
              signed_in_response());
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(sink.wait_for_emits(1),
              (std::vector<std::string>{"raise", "emit " + prefix + "/callback?code=abc"}));
    // A second connection in a row, by POST, with a target the page will reject later.
    EXPECT_EQ(exchange("POST /callbackfoo#x%20y HTTP/1.1\r\n\r\n"), signed_in_response());
    // The fragment and the %20 reach the application unchanged, neither cut off nor decoded.
    EXPECT_EQ(sink.wait_for_emits(2).back(), "emit " + prefix + "/callbackfoo#x%20y");
}

TEST_F(CallbackListener, AnswersNotFoundAndEmitsNothingForOtherRequests) {
    for (const char* request : {"GET / HTTP/1.1\r\n\r\n", "GET /favicon.ico HTTP/1.1\r\n\r\n",
                                "GET\r\n\r\n", "nonsense"}) {
        EXPECT_EQ(exchange(request), not_found_response()) << request;
    }
    // A client that sends nothing is closed without an answer, and the next one is served.
    {
        const TcpClient silent(server.port());
        silent.finish_sending();
        EXPECT_EQ(silent.receive_all(), "");
    }
    // A valid callback at the end gives the sink something to wait for.
    EXPECT_EQ(exchange("GET /callback HTTP/1.1\r\n\r\n"), signed_in_response());
    EXPECT_EQ(sink.wait_for_emits(1).size(), 2U);  // only this last request raised and emitted
}

}  // namespace
}  // namespace quillmoth::oauth
