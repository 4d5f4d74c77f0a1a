#include "quillmoth/backend/server.hpp"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <optional>

#include "quillmoth/backend/http_routes.hpp"
#include "quillmoth/backend/realtime/gateway.hpp"

namespace quillmoth::backend {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr std::uint64_t kBodyLimit = 128ull * 1024 * 1024;  // sketch contents can be large
constexpr std::size_t kMaxPasswordRequestsWaiting = 64;

bool is_realtime_upgrade(const http::request<http::string_body>& request) {
    const auto target = request.target();
    const std::string_view path(target.data(), target.size());
    return beast::websocket::is_upgrade(request) &&
           path.substr(0, path.find('?')) == realtime::kRealtimeSocketPath;
}

// One HTTP connection: read a request, answer it, repeat while the client keeps it alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket socket, Service& service, realtime::Gateway& realtime,
                PasswordLane& password_lane)
        : stream_(std::move(socket)),
          service_(service),
          realtime_(realtime),
          password_lane_(password_lane),
          peer_address_(address_of(stream_.socket())) {}

    void start() { read_next(); }

  private:
    void read_next() {
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        stream_.expires_after(kIdleTimeout);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            refuse_oversized();
            return;
        }
        if (ec) {
            close();
            return;
        }
        if (is_realtime_upgrade(parser_->get())) {
            stream_.expires_never();
            realtime_.accept(stream_.release_socket(), parser_->release());
            return;
        }
        HttpRequest& request = parser_->get();
        request.set(beast::string_view(kPeerAddressHeader.data(), kPeerAddressHeader.size()),
                    peer_address_);
        if (hashes_passwords(request)) {
            answer_off_the_io_threads();
            return;
        }
        write(route_request(request, service_));
    }

    void answer_off_the_io_threads() {
        if (password_lane_.waiting.fetch_add(1) >= kMaxPasswordRequestsWaiting) {
            password_lane_.waiting.fetch_sub(1);
            write(too_busy(parser_->get()));
            return;
        }
        // The parser is not touched on the I/O threads until the answer is posted back.
        asio::post(password_lane_.threads, [self = shared_from_this()] {
            HttpResponse response = route_request(self->parser_->get(), self->service_);
            self->password_lane_.waiting.fetch_sub(1);
            asio::post(
                self->stream_.get_executor(),
                [self, answer = std::move(response)]() mutable { self->write(std::move(answer)); });
        });
    }

    void write(HttpResponse response) {
        response_ = std::move(response);
        http::async_write(stream_, response_,
                          [self = shared_from_this()](beast::error_code write_ec, std::size_t) {
                              self->on_write(write_ec);
                          });
    }

    static HttpResponse too_busy(const HttpRequest& request) {
        HttpResponse response = json_response(request, http::status::too_many_requests,
                                              {{"code", "over_request_rate_limit"},
                                               {"error_code", "over_request_rate_limit"},
                                               {"msg", "Request rate limit reached"},
                                               {"message", "Request rate limit reached"}});
        response.set(http::field::access_control_allow_origin, "*");
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        return response;
    }

    static std::string address_of(const tcp::socket& socket) {
        beast::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        return ec ? std::string("unknown") : endpoint.address().to_string();
    }

    // The request is not read to its end, so the connection closes after the answer.
    void refuse_oversized() {
        response_ = HttpResponse{http::status::payload_too_large, 11};
        response_.set(http::field::content_type, "application/json");
        response_.set(http::field::access_control_allow_origin, "*");
        response_.body() =
            R"({"code":"PGRST413","message":"Request body is too large","error":"Request body is too large"})";
        response_.keep_alive(false);
        response_.prepare_payload();
        http::async_write(
            stream_, response_,
            [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
    }

    void on_write(beast::error_code ec) {
        if (ec || !response_.keep_alive()) {
            close();
            return;
        }
        read_next();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream stream_;
    Service& service_;
    realtime::Gateway& realtime_;
    PasswordLane& password_lane_;
    const std::string peer_address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpResponse response_;
};

}  // namespace

Server::Server(asio::io_context& io, Service& service, realtime::Gateway& realtime,
               std::uint16_t port)
    : io_(io), service_(service), realtime_(realtime), acceptor_(asio::make_strand(io)) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    port_ = acceptor_.local_endpoint().port();
}

void Server::start() {
    accept_next();
}

void Server::stop() {
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
    });
}

void Server::accept_next() {
    acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec,
                                                          tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec)
            std::make_shared<HttpSession>(std::move(socket), service_, realtime_, password_lane_)
                ->start();
        accept_next();
    });
}

}  // namespace quillmoth::backend
