#include "quillmoth/backend/database.hpp"

#include <sqlite3.h>

#include <array>
#include <string_view>

namespace quillmoth::backend {
namespace {

// Each entry moves the schema one version forward; entries are never edited once released.
constexpr std::array<std::string_view, 1> kMigrations = {
    "CREATE TABLE service_info (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
};

}  // namespace

void Database::Closer::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

Database::Database(const std::filesystem::path& data_dir) : path_(data_dir / kFileName) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) throw DatabaseError("cannot create " + data_dir.string() + ": " + ec.message());

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        throw DatabaseError("cannot open " + path_.string() + ": " +
                            (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    execute("PRAGMA journal_mode=WAL;");
    execute("PRAGMA foreign_keys=ON;");

    for (int version = schema_version(); version < static_cast<int>(kMigrations.size());
         ++version) {
        execute("BEGIN;" + std::string(kMigrations[static_cast<std::size_t>(version)]) +
                "PRAGMA user_version=" + std::to_string(version + 1) + ";COMMIT;");
    }
}

int Database::schema_version() const {
    const std::lock_guard lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), "PRAGMA user_version;", -1, &raw, nullptr) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db_.get()));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) throw DatabaseError(sqlite3_errmsg(db_.get()));
    return sqlite3_column_int(statement.get(), 0);
}

void Database::execute(const std::string& sql) {
    const std::lock_guard lock(mutex_);
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown SQLite error";
        sqlite3_free(message);
        sqlite3_exec(db_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        throw DatabaseError(text);
    }
}

}  // namespace quillmoth::backend
