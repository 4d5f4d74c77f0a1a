// quillmoth-backend: serves the local stand-in backend on 127.0.0.1 until SIGINT or SIGTERM.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/backend/database.hpp"
#include "quillmoth/backend/options.hpp"
#include "quillmoth/backend/postgres/postgres_backend.hpp"
#include "quillmoth/backend/realtime/gateway.hpp"
#include "quillmoth/backend/realtime/live_channels.hpp"
#include "quillmoth/backend/realtime/postgres_realtime.hpp"
#include "quillmoth/backend/realtime/service_checks.hpp"
#include "quillmoth/backend/secrets.hpp"
#include "quillmoth/backend/server.hpp"
#include "quillmoth/build_config.hpp"

namespace {

// Counts the main thread too: serve starts one worker fewer than this and then runs the loop
// itself.
constexpr int kIoThreads = 2;
constexpr std::size_t kPostgresConnections = 4;
// One for the read rules of row changes (checked in turn on the change feed's thread), one for
// the channel rule of joins.
constexpr std::size_t kRealtimeConnections = 2;

// Builds the backend, then blocks until a signal stops the loop; failures leave as exceptions for
// main to report. The order of the locals matters: they are destroyed in reverse, and many hold
// references to earlier ones.
int serve(const quillmoth::backend::Options& options) {
    namespace qb = quillmoth::backend;
    // Without a database address this stays default-constructed, and its empty statements member
    // selects the database in the data directory below.
    auto postgres = options.database_url.empty() ? qb::postgres::PostgresBackend{}
                                                 : qb::postgres::open_postgres_backend(
                                                       options.database_url, kPostgresConnections);
    const auto owned_database =
        postgres.statements
            ? std::make_unique<qb::Database>(std::move(postgres.statements), options.data_dir)
            : std::make_unique<qb::Database>(options.data_dir);
    qb::Database& database = *owned_database;
    qb::Service service{database, qb::load_or_create_secrets(options.data_dir), {}, {}};
    service.row_store = postgres.rows;
    // An empty option falls back to the key set at build time.
    service.settings.publishable_key = options.publishable_key.empty()
                                           ? std::string(quillmoth::build_config::kPublishableKey)
                                           : options.publishable_key;
    service.settings.confirm_email = options.confirm_email;
    service.settings.open_mailbox = options.open_mailbox;
    service.settings.data_dir = options.data_dir;
    service.settings.redirect_origins = options.redirect_origins;
    // Before the gateway: sockets the registry still holds must go while their loop exists.
    boost::asio::io_context io(kIoThreads);
    // The PostgreSQL read check is used when there is one; otherwise the rules are checked through
    // the database object.
    qb::realtime::Gateway realtime(
        qb::realtime::service_token_check(service),
        postgres.read_check ? postgres.read_check : qb::realtime::service_read_check(database));
    // Either the publishable key or the service key opens the gateway. The comparison takes
    // constant time so that its duration does not tell how much of a guess was right. Both keys
    // are read from service at each call, not copied here.
    realtime.require_api_key([&service](std::string_view key) {
        return qb::crypto::equal_constant_time(key, service.settings.publishable_key) ||
               qb::crypto::equal_constant_time(key, service.secrets.service_key);
    });
    realtime.set_channel_rule(qb::realtime::live_channel_rule(
        [&database](const std::string& session_id, const std::string& user_id) {
            return qb::realtime::takes_part_in_live_session(database, session_id, user_id);
        }));
    // On PostgreSQL the database itself announces row changes to every backend process.
    std::optional<qb::postgres::PgPool> realtime_pool;
    // Declared after the gateway and the pool because it is given references to both and so has to
    // be destroyed before them.
    std::optional<qb::realtime::PostgresRealtime> across_processes;
    if (options.database_url.empty()) {
        // Set only without PostgreSQL, where this process is the sole source of changes. Setting
        // it in the other case as well would publish a change twice, once from here and once from
        // the database's announcement.
        service.on_change = [&realtime](const std::vector<qb::RowChange>& changes) {
            for (const qb::RowChange& change : changes) {
                realtime.publish(qb::realtime::change_event(change));
            }
        };
    } else {
        realtime_pool.emplace(options.database_url, kRealtimeConnections);
        across_processes.emplace(options.database_url, realtime, *realtime_pool);
    }
    // Closes the sockets of this process first, then tells the other processes if there are any.
    // The optional is examined at each call, so one callback serves both setups.
    service.on_sessions_ended = [&](const std::vector<std::string>& session_ids) {
        realtime.end_sessions(session_ids);
        if (across_processes) across_processes->end_sessions(session_ids);
    };
    qb::Server server(io, service, realtime, options.port);
    // The port is read back from the server, not from the options, because port 0 is accepted
    // there and lets the system choose one. Hence the public address can be filled in only after
    // the server has been constructed.
    service.settings.public_url = options.public_url.empty()
                                      ? "http://127.0.0.1:" + std::to_string(server.port())
                                      : options.public_url;
    // Gets the loopback address even when a public one is configured.
    qb::write_publishing_settings(
        options.data_dir, "http://127.0.0.1:" + std::to_string(server.port()), service.secrets);
    server.start();

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // Realtime sockets get a close frame and a moment to receive it before the loop stops.
    boost::asio::steady_timer grace(io);
    // Stops the server first, then closes the realtime sockets, and ends the loop 200 ms later.
    // Calling io.stop at once would drop the close frames that are still waiting to be written.
    signals.async_wait([&](const boost::system::error_code&, int) {
        server.stop();
        realtime.shutdown();
        grace.expires_after(std::chrono::milliseconds(200));
        grace.async_wait([&](const boost::system::error_code&) { io.stop(); });
    });

    // Scripts and tests read the port from this line, so it is printed only once listening.
    std::cout << "quillmoth-backend listening on http://127.0.0.1:" << server.port() << std::endl;

    // Declared last so that it is destroyed first: a jthread joins in its destructor, so no worker
    // still runs handlers while the objects they use are torn down.
    std::vector<std::jthread> workers;
    for (int i = 1; i < kIoThreads; ++i) workers.emplace_back([&io] { io.run(); });
    // The main thread works here too and returns once the grace timer has called io.stop.
    io.run();
    return 0;
}

}  // namespace

// Exit codes: 0 after help or an orderly stop, 1 when serve throws, 2 for a bad command line.
int main(int argc, char** argv) {
    // The views point into argv, which lives as long as the program.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = quillmoth::backend::parse_options(args);
    if (const auto* error = std::get_if<quillmoth::backend::OptionsError>(&parsed)) {
        std::cerr << "quillmoth-backend: " << error->message << "\n" << quillmoth::backend::kUsage;
        return 2;
    }
    const auto& options = std::get<quillmoth::backend::Options>(parsed);
    if (options.show_help) {
        std::cout << quillmoth::backend::kUsage;
        return 0;
    }
    try {
        return serve(options);
    } catch (const std::exception& e) {
        std::cerr << "quillmoth-backend: " << e.what() << '\n';
        return 1;
    }
}
