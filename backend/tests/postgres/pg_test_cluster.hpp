#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillmoth/backend/postgres/migrations.hpp"
#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres::testing {

// The throw-away cluster scripts/with-postgres.sh started for this test binary.
inline std::string cluster_url() {
    const char* url = std::getenv("QM_TEST_DATABASE_URL");
    if (!url) throw std::runtime_error("run under scripts/with-postgres.sh");
    return url;
}

// The address of another database of the same cluster.
inline std::string database_url(const std::string& database) {
    const std::string url = cluster_url();
    return url.substr(0, url.rfind('/') + 1) + database;
}

// A new, empty database named `database` (a fixed identifier of the test).
inline std::string fresh_database(const std::string& database) {
    PgConnection admin(cluster_url());
    admin.execute("SET client_min_messages = warning");
    admin.execute("DROP DATABASE IF EXISTS " + database);
    admin.execute("CREATE DATABASE " + database);
    return database_url(database);
}

// A new database with the schema, and a connection to it as its owner.
inline std::unique_ptr<PgConnection> migrated_database(const std::string& database) {
    auto connection = std::make_unique<PgConnection>(fresh_database(database));
    apply_postgres_migrations(*connection);
    return connection;
}

// Collects `count` messages from `next(timeout_ms)`, each wait bounded so that a fault fails the
// test instead of hanging it.
template <typename Next>
auto receive(std::size_t count, Next&& next) {
    decltype(next(0)) messages;
    while (messages.size() < count) {
        auto more = next(30'000);
        if (more.empty()) break;
        messages.insert(messages.end(), more.begin(), more.end());
    }
    return messages;
}

// Runs a program of the cluster's installation without a shell and answers what it printed.
inline std::string run_pg_program(const std::string& program, std::vector<std::string> args) {
    const char* bin = std::getenv("QM_TEST_PG_BIN");
    if (!bin) throw std::runtime_error("run under scripts/with-postgres.sh");
    const std::string path = std::string(bin) + "/" + program;
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed");
    return out;
}

// How a statement run as a caller ended: its rows, or the SQLSTATE that refused it.
struct Outcome {
    std::vector<PgRow> rows;
    std::string sqlstate;
    bool ok() const { return sqlstate.empty(); }
};

enum class Role { Anon, Authenticated, Service };

// Runs `sql` in a transaction as a request of `role` (for a signed-in user, `uid` in the claims);
// the transaction commits when `commit` and the statement succeeded, else it is rolled back.
inline Outcome run_as(PgConnection& db, Role role, const std::string& uid, const std::string& sql,
                      const std::vector<PgParam>& params = {}, bool commit = false) {
    db.execute("BEGIN");
    Outcome outcome;
    try {
        db.execute(role == Role::Service ? "SET LOCAL ROLE service_role"
                   : role == Role::Anon  ? "SET LOCAL ROLE anon"
                                         : "SET LOCAL ROLE authenticated");
        if (role == Role::Authenticated) {
            db.query(
                "SELECT set_config('request.jwt.claims', json_build_object('sub', $1::text, "
                "'role', 'authenticated')::text, true)",
                {uid});
        }
        outcome.rows = db.query(sql, params);
    } catch (const PgError& error) {
        outcome.sqlstate = error.sqlstate();
    }
    db.execute(commit && outcome.ok() ? "COMMIT" : "ROLLBACK");
    return outcome;
}

}  // namespace quillmoth::backend::postgres::testing
