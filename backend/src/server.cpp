/*
 * Accepts connections on the loopback address and serves HTTP on each through its own session:
 * read the head, check it, read the body, answer, repeat. A WebSocket upgrade on the realtime path
 * hands the socket to the gateway and ends the session's part. Ordinary answers are made on the
 * I/O threads, password hashing and slow drawings on separate pools that post the result back to
 * the connection's strand. A shared SocketBudget limits connections per address and answer bytes
 * in flight. Sessions stay alive through the handlers that hold them, and they refer to the
 * service, the gateway and the server's pools, which must outlive them.
 */
#include "quillmoth/backend/server.hpp"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <memory>
#include <optional>

#include "quillmoth/backend/http_routes.hpp"
#include "quillmoth/backend/realtime/gateway.hpp"
#include "quillmoth/backend/rest.hpp"

namespace quillmoth::backend {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// One deadline covers the wait for a request, its head and its body together; it is set in
// read_next and not renewed in between.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
// Counts requests being hashed as well as those queued, since the counter falls after the answer
// is made.
constexpr std::size_t kMaxPasswordRequestsWaiting = 64;
// An answer the client does not take within this time is dropped with its connection.
constexpr auto kWriteTimeout = std::chrono::seconds(30);

// The query is cut off before the comparison, so parameters after the "?" do not matter. Without a
// "?" find gives npos and the whole target is compared.
bool is_realtime_upgrade(const http::request<http::string_body>& request) {
    const auto target = request.target();
    const std::string_view path(target.data(), target.size());
    return beast::websocket::is_upgrade(request) &&
           path.substr(0, path.find('?')) == realtime::kRealtimeSocketPath;
}

// Needs a version but no request, so it also works when the head could not be parsed.
// prepare_payload sets the length from the body and so has to come after it.
HttpResponse refusal(unsigned version, http::status status, std::string_view body) {
    HttpResponse response{status, version};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::access_control_allow_origin, "*");
    response.body() = std::string(body);
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

}  // namespace

// Slow answers (drawing sketches) run here, one at a time and a few waiting at most, so that
// requests for a large sketch cost the memory of one drawing and the I/O threads stay free.
class SlowWork {
  public:
    // The running job counts too, so with eight places one job runs and seven wait.
    static constexpr std::size_t kMaxWaiting = 8;

    // Adding first and testing the old value makes claiming a place one atomic step. An old value
    // of 7 takes the eighth place; an old value of 8 is refused and the addition undone. False
    // means the job was not taken and will not run.
    bool try_post(std::function<void()> job) {
        if (waiting_.fetch_add(1) >= kMaxWaiting) {
            waiting_.fetch_sub(1);
            return false;
        }
        asio::post(pool_, [this, job = std::move(job)] {
            job();
            waiting_.fetch_sub(1);
        });
        return true;
    }
    // Jobs that have not started may never run, and their clients then get no answer.
    void stop() { pool_.stop(); }

  private:
    asio::thread_pool pool_{1};
    std::atomic<std::size_t> waiting_{0};
};

namespace {

// One HTTP connection: read a request's head, decide whether its body may be read, read it,
// answer, and repeat while the client keeps the connection alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    // peer_address_ is read from stream_, so stream_ must stay declared before it. The address is
    // taken now because it can no longer be asked for once the client has gone.
    HttpSession(tcp::socket socket, Service& service, realtime::Gateway& realtime,
                PasswordLane& password_lane, SlowWork& slow_work,
                std::shared_ptr<SocketBudget> budget, SocketBudget::Ticket ticket)
        : stream_(std::move(socket)),
          service_(service),
          realtime_(realtime),
          password_lane_(password_lane),
          slow_work_(slow_work),
          budget_(std::move(budget)),
          ticket_(std::move(ticket)),
          peer_address_(address_of(stream_.socket())) {}

    // Kept apart from the constructor because shared_from_this works just after a shared_ptr owns
    // the session.
    void start() { read_next(); }

  private:
    void read_next() {
        // A parser handles a single message, so each request gets a new one. buffer_ is kept, as
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(body_limit(kRestPrefix));  // lowered by path once the head is read
        stream_.expires_after(kIdleTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
    }

    // The credentials are checked before a body is read, and only the table interface and the
    // web API may send large bodies.
    void on_head(beast::error_code ec) {
        // The version is given as 11, meaning HTTP/1.1, because the head was not read completely.
        if (ec == http::error::header_limit) {
            refuse(refusal(11, http::status::request_header_fields_too_large,
                           R"({"error":"Request header is too large"})"));
            return;
        }
        if (ended(ec)) return;
        // The request has no body, so the checks below, which decide about reading one, are
        // skipped.
        if (parser_->is_done()) {
            on_read({});
            return;
        }
        if (auto refused = refuse_before_body(parser_->get(), service_)) {
            refused->keep_alive(false);
            refuse(std::move(*refused));
            return;
        }
        const std::uint64_t limit = body_limit(path_of(parser_->get()));
        // A declared length over the limit is refused without reading the body. A chunked body
        // declares none and counts as 0 here; the parser's limit then stops it during the read,
        // and ended answers it.
        if (parser_->content_length().value_or(0) > limit) {
            refuse_oversized();
            return;
        }
        parser_->body_limit(limit);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code read_ec, std::size_t) {
                             self->on_read(read_ec);
                         });
    }

    void on_read(beast::error_code ec) {
        if (ended(ec)) return;
        if (is_realtime_upgrade(parser_->get())) {
            // The session's deadline must not hit a long-lived WebSocket. After release_socket
            // this session has no socket and must not read or write; the gateway gets the ticket
            // too, so the connection still counts for its address.
            stream_.expires_never();
            realtime_.accept(stream_.release_socket(), parser_->release(), ticket_);
            return;
        }
        HttpRequest& request = parser_->get();
        // set replaces a header of this name sent by the client, so the routes see the address of
        // the real connection.
        request.set(beast::string_view(kPeerAddressHeader.data(), kPeerAddressHeader.size()),
                    peer_address_);
        // Hashing is slow on purpose and would hold up the other connections served by this I/O
        // thread.
        if (hashes_passwords(request)) {
            answer_off_the_io_threads();
            return;
        }
        Routed routed = route(request, service_);
        if (auto* slow = std::get_if<SlowAnswer>(&routed)) {
            run_slow(std::move(*slow));
            return;
        }
        write(std::get<HttpResponse>(std::move(routed)));
    }

    void answer_off_the_io_threads() {
        if (password_lane_.waiting.fetch_add(1) >= kMaxPasswordRequestsWaiting) {
            password_lane_.waiting.fetch_sub(1);
            write(too_busy(parser_->get()));
            return;
        }
        // The parser is not touched on the I/O threads until the answer is posted back.
        asio::post(password_lane_.threads, [self = shared_from_this()] {
            // Runs on a password thread. The captured self keeps the session and its parser alive
            // even if the client leaves meanwhile.
            HttpResponse response = route_request(self->parser_->get(), self->service_);
            self->password_lane_.waiting.fetch_sub(1);
            // The stream may be used on its own strand alone, so the finished answer is posted
            // there rather than written from this thread.
            asio::post(
                self->stream_.get_executor(),
                [self, answer = std::move(response)]() mutable { self->write(std::move(answer)); });
        });
    }

    // A read that failed ends the connection, with an answer when the body was too large.
    bool ended(beast::error_code ec) {
        // Returns true for each error, so callers just stop. A client that closes between two
        // requests also arrives here and gets a plain close.
        if (ec == http::error::body_limit) {
            refuse_oversized();
        } else if (ec) {
            close();
        }
        return static_cast<bool>(ec);
    }

    void run_slow(SlowAnswer work) {
        const bool queued =
            slow_work_.try_post([self = shared_from_this(), work = std::move(work)] {
                // Runs on the single slow thread, with the same return to the strand as for
                // passwords.
                HttpResponse response = run_slow_answer(self->parser_->get(), work);
                asio::post(self->stream_.get_executor(),
                           [self, response = std::move(response)]() mutable {
                               self->write(std::move(response));
                           });
            });
        if (queued) return;
        // The queue was full, so a job that just says "busy" goes through run_slow_answer at once,
        // on this thread, and is handled like a real slow answer.
        write(run_slow_answer(parser_->get(), [this] {
            HttpResponse busy = json_response(parser_->get(), http::status::service_unavailable,
                                              {{"error", "Busy, try again shortly"}});
            busy.set(http::field::retry_after, "1");
            return busy;
        }));
    }

    // The answer's bytes count against the budget of all sockets until they are sent; over the
    // budget the client is asked to come back later.
    void write(HttpResponse response) {
        // Counts the body alone, not the header. The amount is remembered because response_ is
        // cleared before the next request.
        reserved_ = response.body().size();
        if (!budget_->reserve(reserved_)) {
            // Nothing was reserved, so on_write must give nothing back. The small busy answer goes
            // out uncharged, and being a refusal it closes the connection afterwards.
            reserved_ = 0;
            HttpResponse busy = refusal(response.version(), http::status::service_unavailable,
                                        R"({"error":"Busy, try again shortly"})");
            busy.set(http::field::retry_after, "1");
            response = std::move(busy);
        }
        // The write refers to the response until it completes, so it has to live in a member and
        // not on the stack.
        response_ = std::move(response);
        stream_.expires_after(kWriteTimeout);
        http::async_write(stream_, response_,
                          [self = shared_from_this()](beast::error_code write_ec, std::size_t) {
                              self->on_write(write_ec);
                          });
    }

    // Unlike refusal, this keeps the connection open if the client asked for that, since the
    // request was read to its end.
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

    // A client may already have gone, so the form that reports an error is used instead of the
    // throwing one, and the address becomes "unknown".
    static std::string address_of(const tcp::socket& socket) {
        beast::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        return ec ? std::string("unknown") : endpoint.address().to_string();
    }

    void refuse_oversized() {
        refuse(refusal(
            11, http::status::payload_too_large,
            R"({"code":"PGRST413","message":"Request body is too large","error":"Request body is too large"})"));
    }

    // The request is not read to its end, so the connection closes after the answer.
    void refuse(HttpResponse response) {
        // Skips the budget: nothing is reserved, and the handler goes to close rather than to
        // on_write, which would release.
        response_ = std::move(response);
        stream_.expires_after(kWriteTimeout);
        http::async_write(
            stream_, response_,
            [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
    }

    void on_write(beast::error_code ec) {
        // Released after a failed write as well; otherwise the budget would shrink for good with
        // each broken connection.
        budget_->release(reserved_);
        reserved_ = 0;
        // Read before response_ is cleared, because an empty response has its own keep-alive
        // value.
        const bool keep_alive = response_.keep_alive();
        response_ = {};
        if (ec || !keep_alive) {
            close();
            return;
        }
        read_next();
    }

    // Just the sending side is shut, so bytes already written can still reach the client. The
    // socket itself closes when the last handler lets go of the session.
    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream stream_;
    Service& service_;
    realtime::Gateway& realtime_;
    PasswordLane& password_lane_;
    SlowWork& slow_work_;
    std::shared_ptr<SocketBudget> budget_;
    // Holding it is what keeps the connection counted; the place is given back when the last copy
    // goes.
    SocketBudget::Ticket ticket_;
    const std::string peer_address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpResponse response_;
    // Bytes held in the budget for the answer being sent, 0 between answers.
    std::size_t reserved_ = 0;
};

}  // namespace

Server::Server(asio::io_context& io, Service& service, realtime::Gateway& realtime,
               std::uint16_t port)
    : io_(io),
      service_(service),
      realtime_(realtime),
      slow_work_(std::make_unique<SlowWork>()),
      budget_(std::make_shared<SocketBudget>()),
      acceptor_(asio::make_strand(io)) {
    // Shared with the gateway so that WebSockets and HTTP connections draw on the same limits.
    realtime_.share_budget(budget_);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol());
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // Asked for after binding, because port 0 lets the system choose one. The calls above throw,
    // so a port in use ends the construction.
    port_ = acceptor_.local_endpoint().port();
}

// Defined here because SlowWork is complete here, which unique_ptr needs in order to delete it.
Server::~Server() = default;

void Server::start() {
    accept_next();
}

// The acceptor is closed on its own strand so that this does not race with accept_next.
// Connections already open are not closed here.
void Server::stop() {
    slow_work_->stop();
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
    });
}

// Each connection gets a strand of its own, so its handlers do not run at the same time even with
// several I/O threads. A closed acceptor ends the loop; other errors lose one connection and the
// loop goes on.
void Server::accept_next() {
    acceptor_.async_accept(asio::make_strand(io_),
                           [this](beast::error_code ec, tcp::socket socket) {
                               if (ec == asio::error::operation_aborted) return;
                               if (!ec) admit(std::move(socket));
                               accept_next();
                           });
}

// A client address with all its connections open gets no more until one closes.
void Server::admit(tcp::socket socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    // Null if the address is unknown or has no place left; the socket is then closed without an
    // answer.
    auto ticket = ec ? nullptr : budget_->admit(peer.address());
    if (!ticket) {
        socket.close(ec);
        return;
    }
    std::make_shared<HttpSession>(std::move(socket), service_, realtime_, password_lane_,
                                  *slow_work_, budget_, std::move(ticket))
        ->start();
}

}  // namespace quillmoth::backend
