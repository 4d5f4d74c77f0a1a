#include "quillmoth/backend/postgres/pg_pool.hpp"

#include <stdexcept>

namespace quillmoth::backend::postgres {
namespace {

const char* role_statement(RequestCaller::Role role) {
    switch (role) {
        case RequestCaller::Role::Service:
            return "SET LOCAL ROLE service_role";
        case RequestCaller::Role::Authenticated:
            return "SET LOCAL ROLE authenticated";
        case RequestCaller::Role::Anon:
            break;
    }
    return "SET LOCAL ROLE anon";
}

// The role and claims last until the transaction ends.
void begin_as(PgConnection& connection, const RequestCaller& caller) {
    connection.execute("BEGIN");
    connection.execute(role_statement(caller.role));
    connection.query("SELECT set_config('request.jwt.claims', $1, true)", {caller.claims});
}

}  // namespace

PgPool::PgPool(std::string conninfo, std::size_t size)
    : conninfo_(std::move(conninfo)), size_(size) {
    if (size_ == 0) throw std::invalid_argument("a connection pool needs at least one connection");
}

std::size_t PgPool::open_connections() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

std::unique_ptr<PgConnection> PgPool::take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
    }
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<PgConnection>(conninfo_);
    } catch (...) {
        give_back(nullptr);
        throw;
    }
}

// A connection that broke is dropped; its place opens for a new one.
void PgPool::give_back(std::unique_ptr<PgConnection> connection) {
    {
        const std::lock_guard lock(mutex_);
        if (connection && connection->healthy()) {
            idle_.push_back(std::move(connection));
        } else {
            --open_;
        }
    }
    available_.notify_one();
}

PgPool::Lease::Lease(PgPool& pool) : pool_(pool), connection_(pool.take()) {}

PgPool::Lease::~Lease() {
    pool_.give_back(std::move(connection_));
}

// An idle connection may have been closed by the server since its last use; nothing of the
// request has run yet then, so it starts again once on a new connection.
void PgPool::Lease::begin(const RequestCaller& caller) {
    try {
        begin_as(*connection_, caller);
        return;
    } catch (const PgError&) {
        if (connection_->healthy()) {
            roll_back();
            throw;
        }
    }
    connection_ = std::make_unique<PgConnection>(pool_.conninfo_);
    try {
        begin_as(*connection_, caller);
    } catch (const PgError&) {
        roll_back();
        throw;
    }
}

void PgPool::Lease::roll_back() {
    // The work's own error is the one to report; a broken connection is dropped on return.
    try {
        connection_->execute("ROLLBACK");
    } catch (const PgError&) {
    }
}

}  // namespace quillmoth::backend::postgres
