// quillmoth-backend: serves the local stand-in backend on 127.0.0.1 until SIGINT or SIGTERM.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

#include "quillmoth/backend/database.hpp"
#include "quillmoth/backend/options.hpp"
#include "quillmoth/backend/secrets.hpp"
#include "quillmoth/backend/server.hpp"
#include "quillmoth/build_config.hpp"

namespace {

constexpr int kIoThreads = 2;

int serve(const quillmoth::backend::Options& options) {
    namespace qb = quillmoth::backend;
    qb::Database database(options.data_dir);
    qb::Service service{database, qb::load_or_create_secrets(options.data_dir), {}, {}};
    service.settings.publishable_key = options.publishable_key.empty()
                                           ? std::string(quillmoth::build_config::kPublishableKey)
                                           : options.publishable_key;
    service.settings.confirm_email = options.confirm_email;
    service.settings.redirect_origins = options.redirect_origins;
    boost::asio::io_context io(kIoThreads);
    qb::Server server(io, service, options.port);
    service.settings.public_url = options.public_url.empty()
                                      ? "http://127.0.0.1:" + std::to_string(server.port())
                                      : options.public_url;
    server.start();

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });

    // Scripts and tests read the port from this line, so it is printed only once listening.
    std::cout << "quillmoth-backend listening on http://127.0.0.1:" << server.port() << std::endl;

    std::vector<std::jthread> workers;
    for (int i = 1; i < kIoThreads; ++i) workers.emplace_back([&io] { io.run(); });
    io.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
