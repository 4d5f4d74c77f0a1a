/*
 * Takes upgrade requests, checks their API key, completes the WebSocket handshake and hands the
 * bare socket to a Connection. It owns the hub that these connections share, and keeps weak
 * pointers to them so that ended sessions and a shutdown reach the open ones. The mutex guards
 * that list and the stopping_ flag, and calls into connections are made after it is released.
 */
#include "quillmoth/backend/realtime/gateway.hpp"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/realtime/connection.hpp"

namespace quillmoth::backend::realtime {
namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

Gateway::Gateway(TokenCheck check_token, ReadCheck can_read, Limits limits)
    : check_token_(std::move(check_token)), limits_(limits), hub_(std::move(can_read)) {}

namespace {

// Returns the first apikey parameter, decoded: "/ws?a=1&apikey=x%2By" gives "x+y". A missing
// parameter and one that cannot be decoded both give empty text, which the key check then judges.
std::string api_key_of(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = target.substr(query + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and "myapikey=" does not pass.
        if (pair.rfind("apikey=", 0) == 0) {
            return percent_decode(pair.substr(7)).value_or(std::string());
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return {};
}

// Answers a refused upgrade with a plain 401 and closes the connection.
void refuse(tcp::socket socket, unsigned version) {
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    auto response = std::make_shared<beast::http::response<beast::http::string_body>>(
        beast::http::status::unauthorized, version);
    response->set(beast::http::field::content_type, "application/json");
    response->body() = R"({"message":"Invalid API key"})";
    response->keep_alive(false);
    response->prepare_payload();
    // Bounds the write, so a client that does not read its refusal cannot hold the socket open.
    stream->expires_after(std::chrono::seconds(10));
    // The write works on references to the stream and response, so the handler holds both until it
    // is done.
    beast::http::async_write(*stream, *response,
                             [stream, response](beast::error_code, std::size_t) {
                                 beast::error_code ignored;
                                 stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                             });
}

}  // namespace

void Gateway::accept(tcp::socket socket, beast::http::request<beast::http::string_body> upgrade,
                     SocketBudget::Ticket ticket) {
    // Without a key check set, upgrades go straight on to the handshake.
    if (accept_key_) {
        const std::string_view path(upgrade.target().data(), upgrade.target().size());
        if (!accept_key_(api_key_of(path))) {
            refuse(std::move(socket), upgrade.version());
            return;
        }
    }
    // Beast answers the handshake; the framing after it is the connection's own.
    auto stream = std::make_shared<beast::websocket::stream<beast::tcp_stream>>(std::move(socket));
    stream->set_option(beast::websocket::stream_base::timeout::suggested(beast::role_type::server));
    const std::string_view target(upgrade.target().data(), upgrade.target().size());
    const WireFormat format = format_from_query(target);
    auto& handshake = *stream;
    // The handler keeps the stream and the ticket until the handshake ends, and drops both if it
    // fails. It also holds a plain pointer to the gateway, which must outlive handshakes still
    // under way.
    handshake.async_accept(
        upgrade, [this, stream, format, ticket = std::move(ticket)](beast::error_code ec) {
            if (ec) return;
            serve(stream->next_layer().release_socket(), format, ticket);
        });
}

void Gateway::serve(tcp::socket socket, WireFormat format, SocketBudget::Ticket ticket) {
    // Live drawing sends runs of small frames; Nagle's algorithm would hold each one back until
    // the one before it is acknowledged.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto connection = std::make_shared<Connection>(std::move(socket), format, hub_, check_token_,
                                                   limits_, budget_, std::move(ticket));
    {
        const std::lock_guard lock(mutex_);
        // Tested under the lock that shutdown takes, so a new connection is either in the list
        // shutdown closes or is dropped here without being started.
        if (stopping_) return;
        // Closed connections do not remove themselves; clearing them out at each new one keeps the
        // list from growing without end.
        std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
        connections_.push_back(connection);
    }
    connection->start();
}

void Gateway::end_sessions(const std::vector<std::string>& session_ids) {
    // The hub goes first, so the ended sessions get no further events while the connections are
    // still waiting to handle their own part.
    hub_.end_sessions(session_ids);
    // Holding shared pointers keeps the connections alive while they are called without the lock.
    std::vector<std::shared_ptr<Connection>> live;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& weak : connections_) {
            if (auto connection = weak.lock()) live.push_back(std::move(connection));
        }
    }
    for (const auto& connection : live) connection->end_sessions(session_ids);
}

// Starts a graceful close on the open connections and returns without waiting for them to finish.
// Swapping the list out means a second call finds nothing to close.
void Gateway::shutdown() {
    std::vector<std::weak_ptr<Connection>> connections;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        connections.swap(connections_);
    }
    for (const auto& weak : connections) {
        if (auto connection = weak.lock())
            connection->close_gracefully(1001, "server shutting down");
    }
}

}  // namespace quillmoth::backend::realtime
