#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmoth::backend {

class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }  // the SQLite extended result code, 0 when none

  private:
    int code_;
};

// Named statement parameters (":name" in the SQL). Booleans are stored as 0 and 1.
using Params = std::vector<std::pair<std::string, nlohmann::json>>;
// Result rows as JSON objects keyed by column name.
using Rows = std::vector<nlohmann::json>;

// A database server the backend's statements run on instead of the embedded file. Statements use
// the same ":name" parameters and answer rows in the embedded database's forms (booleans as 0 and
// 1, JSON and times as text, blobs as byte strings).
class DatabaseServer {
  public:
    virtual ~DatabaseServer() = default;
    virtual void execute(const std::string& sql) = 0;
    virtual Rows query(const std::string& sql, const Params& params) = 0;
    virtual int schema_version() = 0;
    // The statement that starts a transaction that writes.
    virtual std::string begin_statement() const = 0;
};

// The service's one database: SQLite by default, or a database server. Every statement runs under
// one lock: the server has a few I/O threads, and serialising database access keeps SQLite's usage
// simple and safe.
class Database {
  public:
    static constexpr const char* kFileName = "quillmoth.sqlite3";

    // Opens (creating when missing) the database in data_dir and brings its schema up to date.
    explicit Database(const std::filesystem::path& data_dir);
    // Runs every statement on `server` instead (its schema is the server's own business); the
    // owner-only data_dir still holds the secrets.
    Database(std::unique_ptr<DatabaseServer> server, const std::filesystem::path& data_dir);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int schema_version() const;

    // Runs statements that take no parameters and return no rows (schema changes).
    void execute(const std::string& sql);

    // Runs one statement with named parameters and answers its rows.
    Rows query(const std::string& sql, const Params& params = {});

    // Runs `work` inside one transaction under the lock; an exception rolls everything back.
    template <typename Work>
    auto transaction(Work&& work) {
        const std::lock_guard lock(mutex_);
        execute_locked(server_ ? server_->begin_statement() : "BEGIN IMMEDIATE;");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                execute_locked("COMMIT;");
            } else {
                auto result = work();
                execute_locked("COMMIT;");
                return result;
            }
        } catch (...) {
            execute_locked("ROLLBACK;");
            throw;
        }
    }

  private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    struct StatementCloser {
        void operator()(sqlite3_stmt* statement) const;
    };

    void execute_locked(const std::string& sql);
    sqlite3_stmt* prepared(const std::string& sql);

    std::filesystem::path path_;
    std::unique_ptr<DatabaseServer> server_;
    std::unique_ptr<sqlite3, Closer> db_;
    std::map<std::string, std::unique_ptr<sqlite3_stmt, StatementCloser>, std::less<>> statements_;
    mutable std::recursive_mutex mutex_;
};

}  // namespace quillmoth::backend
