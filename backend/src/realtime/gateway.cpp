#include "quillmoth/backend/realtime/gateway.hpp"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include "quillmoth/backend/realtime/connection.hpp"

namespace quillmoth::backend::realtime {
namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

Gateway::Gateway(TokenCheck check_token, ReadCheck can_read, Limits limits)
    : check_token_(std::move(check_token)), limits_(limits), hub_(std::move(can_read)) {}

void Gateway::accept(tcp::socket socket, beast::http::request<beast::http::string_body> upgrade) {
    // Beast answers the handshake; the framing after it is the connection's own.
    auto stream = std::make_shared<beast::websocket::stream<beast::tcp_stream>>(std::move(socket));
    stream->set_option(beast::websocket::stream_base::timeout::suggested(beast::role_type::server));
    const std::string_view target(upgrade.target().data(), upgrade.target().size());
    const WireFormat format = format_from_query(target);
    auto& handshake = *stream;
    handshake.async_accept(upgrade, [this, stream, format](beast::error_code ec) {
        if (ec) return;
        serve(stream->next_layer().release_socket(), format);
    });
}

void Gateway::serve(tcp::socket socket, WireFormat format) {
    auto connection =
        std::make_shared<Connection>(std::move(socket), format, hub_, check_token_, limits_);
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
        connections_.push_back(connection);
    }
    connection->start();
}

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
