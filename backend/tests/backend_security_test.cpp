// Attacks on the real quillmoth-backend program: each test sends what a hostile caller would and
// checks that the process refuses it and keeps serving.
#include <gtest/gtest.h>

#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "backend_process.hpp"
#include "quillmoth/build_config.hpp"

namespace quillmoth::backend::testing {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

const std::string kApiKey(build_config::kPublishableKey);

// A depth of 3 gives [[[]]]: valid JSON, so a refusal is about the depth and not the syntax. The
// text is twice as long as the depth.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A signed-in user of the backend.
struct User {
    std::string id;
    std::string token;

    // Sends both credentials: the key that all API calls share and the bearer token that tells
    // which user is calling.
    Headers headers() const { return {{"apikey", kApiKey}, {"authorization", "Bearer " + token}}; }
};

// Relies on sign-up signing the user in at once, since the access token is taken from the same
// answer. Tests that need two users call it with different addresses.
User sign_up(const RunningBackend& backend, const std::string& email) {
    const Answer answer = backend.send(http::verb::post, "/auth/v1/signup",
                                       json{{"email", email}, {"password", "correct horse"}}.dump(),
                                       {{"apikey", kApiKey}});
    const json body = json::parse(answer.body());
    return {body["user"]["id"], body["access_token"]};
}

// Uses a new connection, so it shows that the process still accepts callers. If the process is
// gone, the connect throws and the test fails that way.
bool healthy(const RunningBackend& backend) {
    return backend.send(http::verb::get, "/health").result() == http::status::ok;
}

using Socket = beast::websocket::stream<asio::ip::tcp::socket>;

// Asks for protocol version 2.0.0, where a message is an array of join ref, ref, topic, event and
// payload. That is why the tests look for the event at index 3 and the payload at index 4. The
// io_context must outlive the returned socket.
std::unique_ptr<Socket> open_socket(asio::io_context& io, std::uint16_t port) {
    auto socket = std::make_unique<Socket>(io);
    socket->next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port});
    socket->handshake("127.0.0.1", "/realtime/v1/websocket?apikey=" + kApiKey + "&vsn=2.0.0");
    return socket;
}

// Blocks until one whole message has arrived. Messages come in the order they were sent, so a test
// has to read the ones it does not care about too, or the next check looks at the wrong one.
json read_message(Socket& socket) {
    beast::flat_buffer frame;
    socket.read(frame);
    return json::parse(beast::buffers_to_string(frame.data()));
}

// The client library's binary broadcast: kind 3, five part lengths, the payload encoding, the
// parts, then the payload.
std::string binary_broadcast(const std::string& topic, const std::string& payload) {
    // The braces build the string char by char, so the zero bytes stay in. For the topic
    // "realtime:deep" the lengths are 0, 1, 13, 1 and 0: no join ref, the ref "1", the topic, the
    // event "e" and no metadata. Each length is a single byte, which limits the topic to 255
    // characters.
    std::string message{3, 0, 1, static_cast<char>(topic.size()), 1, 0, 1};
    return message + "1" + topic + "e" + payload;
}

// Sends the same very deep array through the auth, REST, web API and realtime entrances. A parser
// or a destructor that recursed once per level could exhaust the stack, and that would take the
// whole process down, not just one request.
TEST(BackendSecurity, DeeplyNestedJsonIsRefusedEverywhereAndTheProcessKeepsServing) {
    const RunningBackend backend;
    ASSERT_GT(backend.port, 0);
    const User user = sign_up(backend, "deep@example.com");
    // 100,000 levels make only 200,000 bytes, so the depth is what gets refused and not the size.
    const std::string deep = nested_arrays(100'000);
    const Headers anonymous = {{"apikey", kApiKey}};
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        std::string body;
        Headers headers;
    };
    // Apart from the nested array the bodies are well-formed JSON. The array sits in different
    // places, as a member, inside another object or as a row, because the limit has to hold for
    // the whole body and not for chosen members.
    const std::vector<Case> cases = {
        {"sign-up data", http::verb::post, "/auth/v1/signup",
         R"({"email":"new@example.com","password":"correct horse","data":)" + deep + "}",
         anonymous},
        {"password grant", http::verb::post, "/auth/v1/token?grant_type=password",
         R"({"email":"deep@example.com","x":)" + deep + "}", anonymous},
        {"user data", http::verb::put, "/auth/v1/user", R"({"data":{"a":)" + deep + "}}",
         user.headers()},
        {"REST insert", http::verb::post, "/rest/v1/user_brushes",
         R"({"name":"b","settings":)" + deep + "}", user.headers()},
        {"REST insert of rows", http::verb::post, "/rest/v1/user_brushes", "[" + deep + "]",
         user.headers()},
        {"REST update", http::verb::patch, "/rest/v1/user_brushes?name=eq.b",
         R"({"settings":)" + deep + "}", user.headers()},
        {"web API", http::verb::post, "/api/desktop/account",
         R"({"action":"updateDisplayName","displayName":"x","y":)" + deep + "}", user.headers()},
        {"web API share", http::verb::post, "/api/desktop/share-still",
         R"({"localKey":"local-1","snapshot":)" + deep + "}", user.headers()},
    };
    for (const Case& attack : cases) {
        const Answer answer =
            backend.send(attack.method, attack.target, attack.body, attack.headers);
        EXPECT_EQ(answer.result(), http::status::bad_request)
            << attack.what << ": " << answer.body();
        // Checked after each case so that a crash is pinned on the request that caused it; going
        // on with a dead backend would only add noise.
        ASSERT_TRUE(healthy(backend)) << attack.what;
    }

    // The limit is the drawing engine's: 64 levels pass, 65 do not.
    const auto insert_nested = [&](std::size_t depth) {
        // The enclosing object counts as one level, so it is taken off: a depth of 64 sends 63
        // arrays inside one object.
        return backend
            .send(http::verb::post, "/rest/v1/user_brushes",
                  R"({"name":"b","settings":)" + nested_arrays(depth - 1) + "}", user.headers())
            .result();
    };
    EXPECT_EQ(insert_nested(64), http::status::created);
    EXPECT_EQ(insert_nested(65), http::status::bad_request);

    asio::io_context io;
    const auto socket = open_socket(io, backend.port);
    socket->text(true);
    socket->write(asio::buffer(R"([null,"1","realtime:deep","phx_join",{"x":)" + deep + "}]"));
    // The refusal must come as a reply on the same socket, since the next join is sent over it.
    EXPECT_EQ(read_message(*socket)[4]["status"], "error");
    // The std::string keeps the terminating null out of the message; a buffer made straight from a
    // literal would include it.
    socket->write(asio::buffer(std::string(R"([null,"2","realtime:deep","phx_join",{}])")));
    EXPECT_EQ(read_message(*socket)[4]["status"], "ok");
    read_message(*socket);  // the presence state
    socket->binary(true);
    // The binary form carries its payload behind a header of its own, so the depth limit is tested
    // on this path separately. The join before it is needed so that the broadcast goes to a joined
    // topic.
    socket->write(asio::buffer(binary_broadcast("realtime:deep", deep)));
    EXPECT_EQ(read_message(*socket)[4]["status"], "error");
    EXPECT_TRUE(healthy(backend));
}

// The JSON here is valid but members have the wrong type, such as text for a flag or a number for
// an event name. A type error thrown while reading them must end in a reply and not leave the
// process.
TEST(BackendSecurity, RealtimeMessagesWithMistypedMembersGetAnErrorReplyNotACrash) {
    const RunningBackend backend;
    asio::io_context io;
    const auto socket = open_socket(io, backend.port);
    socket->text(true);
    for (const std::string payload : {
             R"({"config":{"private":"yes"}})",
             R"({"config":{"broadcast":{"self":"k"}}})",
             R"({"config":{"broadcast":{"ack":1}}})",
             R"({"config":{"postgres_changes":[{"event":5,"schema":"public","table":"t"}]}})",
         }) {
        socket->write(asio::buffer(R"([null,"1","realtime:typed","phx_join",)" + payload + "]"));
        const json reply = read_message(*socket);
        // Either outcome will do, a refused join or one that ignores the bad member, as long as a
        // reply comes back.
        EXPECT_EQ(reply[3], "phx_reply") << payload;
        // An accepted join has to be undone so that the next payload starts from an unjoined
        // topic. It also puts more messages in the queue, which are read here to keep replies and
        // requests in step.
        if (reply[4]["status"] == "ok") {
            read_message(*socket);  // the presence state
            socket->write(
                asio::buffer(std::string(R"([null,"2","realtime:typed","phx_leave",{}])")));
            read_message(*socket);
        }
    }
    socket->write(asio::buffer(std::string(R"([null,"3","realtime:typed","phx_join",{}])")));
    // Everything after this needs a joined topic, so a failed join stops the test.
    ASSERT_EQ(read_message(*socket)[4]["status"], "ok");
    read_message(*socket);  // the presence state
    // Here the join was good and the mistyped member comes in a later message, which is handled
    // after the topic has been joined.
    socket->write(
        asio::buffer(std::string(R"([null,"4","realtime:typed","presence",{"event":5}])")));
    EXPECT_EQ(read_message(*socket)[4]["status"], "error");
    EXPECT_TRUE(healthy(backend));
}

// Image data: a 1 x 1 half-transparent green PNG, the head of a JPEG file, and markup.
const std::string kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
    "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const std::string kJpegBase64 =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/"
    "2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcp"
    "LDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/"
    "EABQQAQAAAAAAAAAAAAAAAAAA"
    "AAD/2gAIAQEAAD8AKp//2Q==";
// <svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>
const std::string kSvgBase64 =
    "PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciPjxzY3JpcHQ+"
    "YWxlcnQoMSk8L3NjcmlwdD48L3N2Zz4=";

// Shares a still in which only the snapshot varies between calls, so a different answer can be put
// down to the snapshot. The other fields are the same for every test.
Answer share_still(const RunningBackend& backend, const User& user, const std::string& snapshot) {
    return backend.send(http::verb::post, "/api/desktop/share-still",
                        json{{"localKey", "local-still-test"},
                             {"title", "Still"},
                             {"width", 1},
                             {"height", 1},
                             {"snapshot", snapshot},
                             {"thumbnail", ""}}
                            .dump(),
                        user.headers());
}

// Checks both ends of a shared still: what may be stored, and with which headers it is given back
// to anyone who has the link.
TEST(BackendSecurity, StillsAreJpegOrPngAndAreServedAsInertUserContent) {
    const RunningBackend backend;
    const User user = sign_up(backend, "still@example.com");
    // The declared type and the bytes have to agree, so a wrong label is tried in both directions:
    // markup called PNG, and a PNG called JPEG. The line break in the media type would start a new
    // header if the type were copied into the answer as it stands. The last entry is no data URL
    // at all.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"SVG with script", "data:image/svg+xml;base64," + kSvgBase64},
        {"SVG named PNG", "data:image/png;base64," + kSvgBase64},
        {"PNG named JPEG", "data:image/jpeg;base64," + kPngBase64},
        {"HTML", "data:text/html;base64," + kSvgBase64},
        {"a header in the media type",
         "data:image/png\r\nSet-Cookie: session=forged;base64," + kPngBase64},
        {"a plain URL", "https://example.com/a.png"},
    };
    for (const auto& [what, snapshot] : refused) {
        const Answer answer = share_still(backend, user, snapshot);
        EXPECT_EQ(answer.result(), http::status::bad_request) << what;
        // One message for all refusals, whatever the reason for them.
        EXPECT_EQ(json::parse(answer.body())["error"], "Invalid still") << what;
    }
    // Each type is paired with bytes of its own kind, the counterpart to the mislabelled entries
    // above.
    for (const auto& [type, data] :
         {std::pair{"image/jpeg", kJpegBase64}, std::pair{"image/png", kPngBase64}}) {
        const Answer shared =
            share_still(backend, user, "data:" + std::string(type) + ";base64," + data);
        ASSERT_EQ(shared.result(), http::status::ok) << type << shared.body();
        const std::string token = json::parse(shared.body())["token"];
        // Fetched without any credentials: the token in the path is all a viewer needs.
        const Answer image = backend.send(http::verb::get, "/view/" + token + "/image");
        EXPECT_EQ(image.result(), http::status::ok);
        EXPECT_EQ(image[http::field::content_type], type);
        // If someone opens the picture as a page of its own, the sandbox keeps scripts from
        // running and default-src 'none' keeps it from loading anything. Together with nosniff,
        // the browser has to treat it as the declared image type.
        EXPECT_EQ(image["content-security-policy"], "sandbox; default-src 'none'");
        EXPECT_EQ(image["x-content-type-options"], "nosniff");
    }
}

// A cloud sketch of the user with an enabled public link of the given token.
std::string publish_cloud_sketch(const RunningBackend& backend, const User& user,
                                 const json& sketch, const std::string& token) {
    // The prefer header makes the insert answer with the new rows; without it there would be no id
    // to read. The lambda builds the header list in place.
    const Answer inserted = backend.send(http::verb::post, "/rest/v1/sketches", sketch.dump(), [&] {
        Headers headers = user.headers();
        headers.emplace_back("prefer", "return=representation");
        return headers;
    }());
    // at() throws when the insert was refused, so the test ends here and not at some later,
    // puzzling check.
    const std::string id = json::parse(inserted.body()).at(0).at("id");
    // The link row refers to the sketch by id, so the sketch has to be stored first.
    backend.send(http::verb::post, "/rest/v1/sketch_public_links",
                 json{{"sketch_id", id}, {"token", token}, {"enabled", true}}.dump(),
                 user.headers());
    return id;
}

// Follows one public link through three states: only a markup thumbnail, content without layers,
// and content with a drawn layer.
TEST(BackendSecurity, AViewShowsNoMarkupThumbnailAndItsPictureFollowsEveryChange) {
    const RunningBackend backend;
    const User user = sign_up(backend, "viewer@example.com");
    const std::string token = "0123456789abcdef0123456789abcdef";
    const std::string id =
        publish_cloud_sketch(backend, user,
                             {{"title", "Markup"},
                              {"width", 4},
                              {"height", 4},
                              {"thumbnail", "data:image/svg+xml;base64," + kSvgBase64}},
                             token);
    const std::string image_path = "/view/" + token + "/image";
    // The sketch has no content yet and its thumbnail is SVG, which must not be passed on, so
    // there is no picture to show.
    EXPECT_EQ(backend.send(http::verb::get, image_path).result(), http::status::not_found);

    // The content column holds JSON as text, so the string is encoded a second time inside the
    // request body. An update that does not ask for the row back is answered with 204.
    const auto set_content = [&](const std::string& content) {
        return backend
            .send(http::verb::patch, "/rest/v1/sketches?id=eq." + id,
                  json{{"canvas_data", content}}.dump(), user.headers())
            .result();
    };
    ASSERT_EQ(set_content(R"({"__v":1,"layers":[]})"), http::status::no_content);
    const Answer blank = backend.send(http::verb::get, image_path);
    EXPECT_EQ(blank.result(), http::status::ok);
    EXPECT_EQ(blank[http::field::content_type], "image/png");
    EXPECT_EQ(blank["content-security-policy"], "sandbox; default-src 'none'");
    // Unchanged content must give the same bytes again, which makes the comparison after the next
    // change meaningful.
    EXPECT_EQ(backend.send(http::verb::get, image_path).body(), blank.body());

    // Adds one layer that holds the small PNG. The picture was already asked for twice, so a copy
    // kept from the blank state would show up as a failure below.
    ASSERT_EQ(
        set_content(
            R"({"__v":1,"layers":[{"id":"a","isBackground":true,"data":"data:image/png;base64,)" +
            kPngBase64 + R"("}]})"),
        http::status::no_content);
    const Answer drawn = backend.send(http::verb::get, image_path);
    EXPECT_EQ(drawn.result(), http::status::ok);
    EXPECT_NE(drawn.body(), blank.body());
}

// Takes the headers by value, so the caller's own list stays as it was and a temporary can be
// passed in.
Headers with(Headers headers, std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return headers;
}

// Writes straight to the tables and expects the limits to apply there too. The last two entries
// are valid values, without which a backend that refused all updates would also pass.
TEST(BackendSecurity, TheTableInterfaceHoldsTheWebApisRules) {
    const RunningBackend backend;
    const User user = sign_up(backend, "rules@example.com");
    const std::string me = "/rest/v1/users?id=eq." + user.id;
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        json body;
        http::status expected;
    };
    // The largest body carries 64 x 1024 x 1024 + 1 = 67,108,865 characters of content, one more
    // than 64 MiB. Its expected answer is 400 and not 413, so the server must accept and read a
    // request of that size before the rule on the content can refuse it. A name of 100 characters
    // is still allowed.
    const std::vector<Case> cases = {
        {"a 100,000-character display name",
         http::verb::patch,
         me,
         {{"display_name", std::string(100'000, 'x')}},
         http::status::bad_request},
        {"a javascript: avatar",
         http::verb::patch,
         me,
         {{"avatar_url", "javascript:alert(1)"}},
         http::status::bad_request},
        {"a data: avatar",
         http::verb::patch,
         me,
         {{"avatar_url", "data:image/png;base64," + kPngBase64}},
         http::status::bad_request},
        {"a canvas wider than any",
         http::verb::post,
         "/rest/v1/sketches",
         {{"title", "t"}, {"width", 40000}, {"height", 10}},
         http::status::bad_request},
        {"a canvas without pixels",
         http::verb::post,
         "/rest/v1/sketches",
         {{"title", "t"}, {"width", 0}, {"height", 10}},
         http::status::bad_request},
        {"content larger than any sketch",
         http::verb::post,
         "/rest/v1/sketches",
         {{"title", "t"},
          {"width", 1},
          {"height", 1},
          {"canvas_data", std::string(64u * 1024 * 1024 + 1, 'x')}},
         http::status::bad_request},
        {"a display name of the longest kind",
         http::verb::patch,
         me,
         {{"display_name", std::string(100, 'x')}},
         http::status::no_content},
        {"a web avatar",
         http::verb::patch,
         me,
         {{"avatar_url", "https://cdn.example.com/a.png"}},
         http::status::no_content},
    };
    for (const Case& attempt : cases) {
        const Answer answer =
            backend.send(attempt.method, attempt.target, attempt.body.dump(), user.headers());
        EXPECT_EQ(answer.result(), attempt.expected) << attempt.what << ": " << answer.body();
        if (attempt.expected == http::status::bad_request) {
            // 23514 is PostgreSQL's code for a violated check constraint. It is looked up on
            // refusals only, because a 204 answer has no body to parse.
            EXPECT_EQ(json::parse(answer.body())["code"], "23514") << attempt.what;
        }
    }
}

// Only the head of a request that announces a large body: a server that waits for the body
// before checking the caller never answers.
Answer send_head_only(std::uint16_t port, const std::string& head) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    // Written as raw bytes because Beast's own request would send the body along or announce a
    // length of its own.
    asio::write(socket, asio::buffer(head));
    beast::flat_buffer buffer;
    Answer answer;
    http::read(socket, buffer, answer);
    return answer;
}

// Tries no key, a wrong key, a forged bearer token and then a good key on a path with a small body
// limit. In all four the answer must come from the head alone.
TEST(BackendSecurity, CallersAreCheckedBeforeABodyIsRead) {
    const RunningBackend backend;
    // Ends with the blank line that closes the head, so it has to be appended last. It announces
    // 100,000,000 bytes, none of which are sent.
    const std::string large = "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n";
    EXPECT_EQ(send_head_only(backend.port, "POST /rest/v1/sketches HTTP/1.1\r\nHost: x\r\n" + large)
                  .result(),
              http::status::unauthorized);
    EXPECT_EQ(
        send_head_only(backend.port,
                       "POST /rest/v1/sketches HTTP/1.1\r\nHost: x\r\napikey: wrong\r\n" + large)
            .result(),
        http::status::unauthorized);
    EXPECT_EQ(send_head_only(backend.port,
                             "POST /api/desktop/account HTTP/1.1\r\nHost: x\r\n"
                             "Authorization: Bearer forged\r\n" +
                                 large)
                  .result(),
              http::status::unauthorized);
    // Paths that take no sketch content take no large body either.
    EXPECT_EQ(send_head_only(backend.port, "POST /auth/v1/signup HTTP/1.1\r\nHost: x\r\napikey: " +
                                               kApiKey + "\r\n" + large)
                  .result(),
              http::status::payload_too_large);
    // The connections above were dropped with their bodies still owed, and that must not hold up
    // new callers.
    EXPECT_TRUE(healthy(backend));
}

// Users may write link rows for their own sketches, but two columns have rules: the view count is
// not theirs to set, and the token must be hard to guess.
TEST(BackendSecurity, OwnersCannotCountViewsNorChooseGuessableLinkTokens) {
    const RunningBackend backend;
    const User owner = sign_up(backend, "owner@example.com");
    const User other = sign_up(backend, "other@example.com");
    const std::string token = "0123456789abcdef0123456789abcdef";
    publish_cloud_sketch(backend, owner, {{"title", "Mine"}, {"width", 4}, {"height", 4}}, token);
    // The second user gets a sketch without a link. The inserts below therefore concern the
    // caller's own sketch, and a refusal cannot be blamed on ownership.
    const Answer others_sketch =
        backend.send(http::verb::post, "/rest/v1/sketches",
                     json{{"title", "Theirs"}, {"width", 4}, {"height", 4}}.dump(),
                     with(other.headers(), "prefer", "return=representation"));
    const std::string other_id = json::parse(others_sketch.body()).at(0).at("id");
    struct Case {
        const char* what;
        // A reference, so owner and other must outlive the list of cases.
        const User& who;
        http::verb method;
        std::string target;
        json body;
        http::status expected;
        const char* code;
    };
    // Each entry breaks a single rule. The insert with a view count has a well-formed token of 32
    // characters, and the upper-case token has the right length, so only the count or the case can
    // be the cause. 42501 is PostgreSQL's code for insufficient privilege, 23514 the one for a
    // violated check.
    const std::vector<Case> cases = {
        {"counting views on update",
         owner,
         http::verb::patch,
         "/rest/v1/sketch_public_links?token=eq." + token,
         {{"view_count", 1'000'000}},
         http::status::forbidden,
         "42501"},
        {"counting views on insert",
         other,
         http::verb::post,
         "/rest/v1/sketch_public_links",
         {{"sketch_id", other_id}, {"token", std::string(32, 'b')}, {"view_count", 5}},
         http::status::forbidden,
         "42501"},
        {"a guessable token",
         other,
         http::verb::post,
         "/rest/v1/sketch_public_links",
         {{"sketch_id", other_id}, {"token", "abc"}},
         http::status::bad_request,
         "23514"},
        {"an upper-case token",
         other,
         http::verb::post,
         "/rest/v1/sketch_public_links",
         {{"sketch_id", other_id}, {"token", std::string(32, 'B')}},
         http::status::bad_request,
         "23514"},
    };
    for (const Case& attempt : cases) {
        const Answer answer = backend.send(attempt.method, attempt.target, attempt.body.dump(),
                                           attempt.who.headers());
        EXPECT_EQ(answer.result(), attempt.expected) << attempt.what << ": " << answer.body();
        EXPECT_EQ(json::parse(answer.body())["code"], attempt.code) << attempt.what;
    }
    // A single anonymous visit. The expected count of 1 shows two things: the visit was counted,
    // and the refused update to 1,000,000 left nothing behind.
    backend.send(http::verb::get, "/view/" + token);
    const Answer counted = backend.send(
        http::verb::get, "/rest/v1/sketch_public_links?select=view_count", {}, owner.headers());
    EXPECT_EQ(json::parse(counted.body()), json::parse(R"([{"view_count":1}])"));
}

// Returns the body and drops the status, so callers tell success from failure by looking for an
// "error" member.
json web_api(const RunningBackend& backend, const User& user, const std::string& endpoint,
             const json& body) {
    return json::parse(
        backend.send(http::verb::post, "/api/desktop/" + endpoint, body.dump(), user.headers())
            .body());
}

// The guest uses the same token throughout. Knowing it is enough to join at first, not enough
// after the removal, and enough again after the invitation.
TEST(BackendSecurity, ARemovedParticipantStaysOutUntilTheHostInvitesThemAgain) {
    const RunningBackend backend;
    const User host = sign_up(backend, "host@example.com");
    const User guest = sign_up(backend, "guest@example.com");
    const std::string sketch = publish_cloud_sketch(
        backend, host, {{"title", "Live"}, {"width", 4}, {"height", 4}}, std::string(32, 'c'));
    const json session =
        web_api(backend, host, "live-session", {{"action", "createOrGet"}, {"sketchId", sketch}});
    const json join = {{"action", "join"}, {"token", session["token"]}};
    // The guest has to be in the session first; otherwise the removal would have nobody to act on.
    ASSERT_FALSE(web_api(backend, guest, "live-session", join).contains("error"));
    ASSERT_EQ(web_api(backend, host, "live-session",
                      {{"action", "kick"},
                       {"sessionId", session["sessionId"]},
                       {"participantUserId", guest.id}}),
              json({{"ok", true}}));

    EXPECT_EQ(web_api(backend, guest, "live-session", join)["error"],
              "You were removed from this live session.");
    // Being removed also ends the right to see who takes part, not just the right to join.
    EXPECT_EQ(web_api(backend, guest, "live-session",
                      {{"action", "participants"}, {"sessionId", session["sessionId"]}})["error"],
              "Not a participant.");

    // Only the host acts here, and the guest is named by email, whereas the removal used the user
    // id.
    web_api(backend, host, "live-session",
            {{"action", "invite"},
             {"sessionId", session["sessionId"]},
             {"email", "guest@example.com"}});
    EXPECT_FALSE(web_api(backend, guest, "live-session", join).contains("error"));
}

// Opens connections one by one and keeps them, until the server turns one away.
TEST(BackendSecurity, OneClientAddressGetsABoundedNumberOfConnections) {
    const RunningBackend backend;
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> open;
    // Uses error codes because a refused connection is an expected result here and must not throw.
    // HTTP/1.1 keeps a connection open after the answer, so each one that succeeds goes on
    // counting against the limit.
    const auto health_on = [&](asio::ip::tcp::socket& socket) {
        http::request<http::empty_body> request{http::verb::get, "/health", 11};
        request.set(http::field::host, "127.0.0.1");
        beast::error_code ec;
        http::write(socket, request, ec);
        beast::flat_buffer buffer;
        Answer answer;
        http::read(socket, buffer, answer, ec);
        return !ec && answer.result() == http::status::ok;
    };
    bool refused = false;
    // Stops at 301 open connections if none is refused, so a server without a limit fails the
    // check below and the loop still ends. The refused socket is not stored and closes at the end
    // of its turn.
    while (!refused && open.size() <= 300) {
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address_v4("127.0.0.1"), backend.port});
        refused = !health_on(socket);
        if (!refused) open.push_back(std::move(socket));
    }
    EXPECT_TRUE(refused);
    // The upper bound is the limit itself; the lower one makes sure that ordinary use with many
    // connections is not cut off early.
    EXPECT_LE(open.size(), 256u);
    EXPECT_GE(open.size(), 200u);
    for (auto& socket : open) socket.close();
}

// Finished answers wait in memory until the client reads them. The test makes more of them wait
// than the server may hold and expects the surplus to be turned away.
TEST(BackendSecurity, AnswersNobodyReadsCannotHoldMoreThanTheBudget) {
    const RunningBackend backend;
    const User user = sign_up(backend, "hoarder@example.com");
    const std::string content(40u * 1024 * 1024, 'x');
    ASSERT_EQ(
        backend
            .send(http::verb::post, "/rest/v1/sketches",
                  json{{"title", "Big"}, {"width", 1}, {"height", 1}, {"canvas_data", content}}
                      .dump(),
                  user.headers())
            .result(),
        http::status::created);
    // Each socket asks for 40 MB and reads only the head of the answer, never its body.
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> sockets;
    // All eight requests go out before any answer is read, so the answers compete for memory at
    // the same time: 8 x 40 MB = 320 MB, more than the 256 MB allowed.
    for (int i = 0; i < 8; ++i) {
        // The reference is good for this turn only, since a later emplace_back may move the
        // sockets.
        auto& socket = sockets.emplace_back(io);
        socket.connect({asio::ip::make_address_v4("127.0.0.1"), backend.port});
        http::request<http::empty_body> request{http::verb::get,
                                                "/rest/v1/sketches?select=canvas_data", 11};
        request.set(http::field::host, "127.0.0.1");
        for (const auto& [name, value] : user.headers()) request.set(name, value);
        http::write(socket, request);
    }
    int held = 0;
    int refused = 0;
    for (auto& socket : sockets) {
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> head;
        // Beast compares the announced length with its limit while reading the head, and 40 MB is
        // over the default of 8 MB. The limit is therefore raised to 4 GiB, although the body is
        // never read.
        head.body_limit(std::uint64_t{1} << 32);
        http::read_header(socket, buffer, head);
        // Each comparison adds 1 or 0. An answer with some third status adds to neither count, and
        // the sum below then falls short of 8.
        held += head.get().result() == http::status::ok;
        refused += head.get().result() == http::status::service_unavailable;
    }
    EXPECT_EQ(held + refused, 8);
    EXPECT_GE(refused, 1);
    EXPECT_LE(held, 6);  // 6 x 40 MB fit in 256 MB of waiting answers
    // The sockets are still open at this point, so a small request must get through while the
    // large answers are waiting.
    EXPECT_TRUE(healthy(backend));
}

}  // namespace
}  // namespace quillmoth::backend::testing
