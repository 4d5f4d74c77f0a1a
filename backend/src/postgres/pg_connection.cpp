/*
 * Wraps one libpq connection and turns its C results into rows of optional strings. Both execute
 * and query pass their result through checked, which frees it on every path and throws PgError on
 * failure. Notifications arrive over the same connection and are collected by next_notification.
 */
#include "quillmoth/backend/postgres/pg_connection.hpp"

#include <libpq-fe.h>
#include <poll.h>

namespace quillmoth::backend::postgres {
namespace {

// A null connection means that libpq could not allocate one. Trailing newlines are cut so that the
// text fits into a longer message.
std::string connection_message(const pg_conn* connection) {
    std::string message = connection ? PQerrorMessage(connection) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

// SQL NULL comes back as an empty optional, whereas an unknown column throws. If two columns share
// a name, the first one wins.
const std::optional<std::string>& PgRow::at(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return values[i];
    }
    throw std::out_of_range("no column " + std::string(name));
}

void PgConnection::Closer::operator()(pg_conn* connection) const {
    PQfinish(connection);
}

void PgConnection::ResultClearer::operator()(pg_result* result) const {
    PQclear(result);
}

PgConnection::PgConnection(const std::string& conninfo)
    : connection_(PQconnectdb(conninfo.c_str())) {
    // A failed connection still has to be released with PQfinish; connection_ already owns it and
    // does so when the constructor throws.
    if (!connection_ || PQstatus(connection_.get()) != CONNECTION_OK) {
        // libpq's message names the server and the reason, never the password.
        throw PgError("cannot connect to PostgreSQL: " + connection_message(connection_.get()), "");
    }
}

// Reports the state libpq last saw and asks the server nothing, so a lost connection shows only
// after a call has failed on it.
bool PgConnection::healthy() const {
    return PQstatus(connection_.get()) == CONNECTION_OK;
}

// Takes ownership before anything can throw. A null result counts as a fatal error, and its
// message then comes from the connection. The second argument of PgError is the SQLSTATE, empty
// when there is none.
PgConnection::Result PgConnection::checked(pg_result* raw) const {
    Result result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const char* primary =
        result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw PgError(primary ? primary : connection_message(connection_.get()), state ? state : "");
}

// May hold several statements separated by semicolons, which query cannot because PQexecParams
// takes just one. Returned rows are dropped.
void PgConnection::execute(const std::string& sql) {
    checked(PQexec(connection_.get(), sql.c_str()));
}

std::vector<PgRow> PgConnection::query(const std::string& sql, const std::vector<PgParam>& params) {
    // These pointers borrow from params, which outlives the call; a null pointer sends SQL NULL.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& param : params) values.push_back(param ? param->c_str() : nullptr);
    // Without type oids the server infers the parameter types. The final 0 asks for results as
    // text.
    const Result result =
        checked(PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(values.size()),
                             nullptr, values.data(), nullptr, nullptr, 0));
    const int columns = PQnfields(result.get());
    std::vector<std::string> names;
    std::vector<unsigned int> types;
    for (int c = 0; c < columns; ++c) {
        names.emplace_back(PQfname(result.get(), c));
        types.push_back(PQftype(result.get(), c));
    }
    std::vector<PgRow> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        PgRow row{names, {}, types};
        for (int c = 0; c < columns; ++c) {
            // PQgetvalue gives an empty string for NULL, so only this test tells NULL from ''.
            if (PQgetisnull(result.get(), r, c)) {
                row.values.emplace_back(std::nullopt);
            } else {
                row.values.emplace_back(
                    std::string(PQgetvalue(result.get(), r, c),
                                static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Looks in the queue before it waits, since notifications may have come in with an earlier query.
// The timeout applies to each wait, so other traffic on the socket starts it anew; 0 only checks
// what is there. A timeout and a failed or interrupted poll both return no value.
std::optional<PgNotification> PgConnection::next_notification(int timeout_ms) {
    for (;;) {
        if (PQconsumeInput(connection_.get()) == 0)
            throw PgError(connection_message(connection_.get()), "");
        if (pgNotify* raw = PQnotifies(connection_.get())) {
            // Frees the notification with libpq's own function after both strings have been
            // copied.
            const std::unique_ptr<pgNotify, void (*)(void*)> notification(raw, PQfreemem);
            return PgNotification{notification->relname, notification->extra};
        }
        pollfd socket{PQsocket(connection_.get()), POLLIN, 0};
        if (::poll(&socket, 1, timeout_ms) <= 0) return std::nullopt;
    }
}

}  // namespace quillmoth::backend::postgres
