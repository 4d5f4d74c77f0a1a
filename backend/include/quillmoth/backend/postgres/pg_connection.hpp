#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace quillmoth::backend::postgres {

// A refused or failed statement, with PostgreSQL's five-character SQLSTATE ("" when none).
class PgError : public std::runtime_error {
  public:
    PgError(const std::string& message, std::string sqlstate)
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}
    const std::string& sqlstate() const { return sqlstate_; }

  private:
    std::string sqlstate_;
};

// A statement parameter in PostgreSQL's text form; nullopt is NULL.
using PgParam = std::optional<std::string>;

// One answered row: each column's text form, nullopt for NULL.
struct PgRow {
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> values;
    std::vector<unsigned int> types;  // each column's type (its oid in pg_type)

    const std::optional<std::string>& at(std::string_view name) const;
};

struct PgNotification {
    std::string channel;
    std::string payload;
};

// One connection to PostgreSQL. Parameters are always sent apart from the statement text.
class PgConnection {
  public:
    // `conninfo` is a libpq connection string or postgresql:// address; passwords belong in the
    // password file or the environment, never in code.
    explicit PgConnection(const std::string& conninfo);

    // False once the connection to the server is lost.
    bool healthy() const;

    // Runs statements that take no parameters (schema changes, transaction control).
    void execute(const std::string& sql);
    // Runs one statement with $1, $2, ... parameters and answers its rows.
    std::vector<PgRow> query(const std::string& sql, const std::vector<PgParam>& params = {});

    // The next notification of a channel this connection listens to, waiting for it at most
    // `timeout_ms`; nullopt when none came.
    std::optional<PgNotification> next_notification(int timeout_ms);

  private:
    struct Closer {
        void operator()(pg_conn* connection) const;
    };
    struct ResultClearer {
        void operator()(pg_result* result) const;
    };
    using Result = std::unique_ptr<pg_result, ResultClearer>;

    Result checked(pg_result* raw) const;

    std::unique_ptr<pg_conn, Closer> connection_;
};

}  // namespace quillmoth::backend::postgres
