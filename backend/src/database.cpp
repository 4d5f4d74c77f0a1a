#include "quillmoth/backend/database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quillmoth/backend/schema.hpp"

namespace quillmoth::backend {
namespace {

void bind(sqlite3_stmt* statement, int index, const nlohmann::json& value) {
    if (value.is_null()) {
        sqlite3_bind_null(statement, index);
    } else if (value.is_boolean()) {
        // SQLite has no boolean type, so true is stored as 1 and column_value later returns the
        // integer 1.
        sqlite3_bind_int(statement, index, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        sqlite3_bind_double(statement, index, value.get<double>());
    } else if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    } else {
        // Arrays and objects are stored as their JSON text and come back as a string, which the
        // reader must parse. SQLITE_TRANSIENT makes SQLite copy the text, which is needed because
        // this local is gone before the statement runs.
        const std::string text = value.dump();
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
}

nlohmann::json column_value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(statement, column);
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return std::string(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        case SQLITE_BLOB: {
            // A blob of length zero comes back as a null pointer, which std::string must not be
            // given. Blobs are returned as plain strings, not as JSON binary values.
            const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
            return std::string(data ? data : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
        default:
            return nullptr;
    }
}

// The data folder holds password hashes, sessions and sketches: only its owner may enter it, and
// the database is created owner-only before SQLite opens it. SQLite gives its journal, write-ahead
// log and shared-memory files the database file's own permissions.
void make_owner_only_folder(const std::filesystem::path& data_dir) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) throw DatabaseError("cannot create " + data_dir.string() + ": " + ec.message());
    ::chmod(data_dir.c_str(), 0700);
}

void make_owner_only(const std::filesystem::path& data_dir, const std::filesystem::path& file) {
    make_owner_only_folder(data_dir);
    // The mode given here applies only when the file is created, so the fchmod below tightens one
    // that already exists. Without O_TRUNC the contents are kept, and SQLite accepts an empty file
    // as a new database.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw DatabaseError("cannot create " + file.string());
    ::fchmod(fd, 0600);
    ::close(fd);
    // These can remain from an earlier run with wider permissions. For a missing one chmod simply
    // fails, and that result is ignored.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::chmod((file.string() + suffix).c_str(), 0600);
    }
}

}  // namespace

void Database::Closer::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

void Database::StatementCloser::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Database::Database(const std::filesystem::path& data_dir) : path_(data_dir / kFileName) {
    make_owner_only(data_dir, path_);

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // SQLite can hand back a handle even when opening fails, so db_ takes it before rc is checked
    // and closes it if this constructor throws.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        throw DatabaseError("cannot open " + path_.string() + ": " +
                            (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_extended_result_codes(db_.get(), 1);
    execute("PRAGMA journal_mode=WAL;");
    // A committed write survives the process being killed: WAL frames are in the file before
    // COMMIT returns.
    execute("PRAGMA synchronous=NORMAL;");
    // SQLite keeps this setting per connection and not in the file, so it must be set at each
    // opening.
    execute("PRAGMA foreign_keys=ON;");

    const auto& migrations = schema_migrations();
    // The stored version is the index of the next migration to run: at version 3 with 5
    // migrations, entries 3 and 4 run and the file ends at 5. New ones must therefore go at the
    // end of the list. Each commits together with its version number, so a failure leaves the last
    // completed version in place.
    for (int version = schema_version(); version < static_cast<int>(migrations.size()); ++version) {
        execute("BEGIN;" + migrations[static_cast<std::size_t>(version)] +
                "PRAGMA user_version=" + std::to_string(version + 1) + ";COMMIT;");
    }
}

Database::Database(std::unique_ptr<DatabaseServer> server, const std::filesystem::path& data_dir)
    : server_(std::move(server)) {
    make_owner_only_folder(data_dir);
}

Database::~Database() {
    const std::lock_guard lock(mutex_);
    // Statements must be finalized before the connection closes, since sqlite3_close refuses while
    // some remain.
    statements_.clear();
}

int Database::schema_version() const {
    const std::lock_guard lock(mutex_);
    if (server_) return server_->schema_version();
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
    try {
        execute_locked(sql);
    } catch (...) {
        if (server_) throw;
        // A script that fails between its BEGIN and COMMIT would leave the transaction open and
        // make the next BEGIN fail. Where no transaction is open, the rollback's own error is
        // ignored.
        sqlite3_exec(db_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

void Database::execute_locked(const std::string& sql) {
    if (server_) return server_->execute(sql);
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed.
        const std::string text = message ? message : "unknown SQLite error";
        sqlite3_free(message);
        throw DatabaseError(text, sqlite3_extended_errcode(db_.get()));
    }
}

sqlite3_stmt* Database::prepared(const std::string& sql) {
    if (const auto found = statements_.find(sql); found != statements_.end()) {
        return found->second.get();
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db_.get()), sqlite3_extended_errcode(db_.get()));
    }
    // Statements are built from the schema, so the set of texts is bounded; still, keep the
    // cache from growing without end.
    if (statements_.size() > 2000) statements_.clear();
    // The cache owns the statement, so callers must not finalize it. Clearing comes before this
    // insertion, which keeps the returned pointer valid.
    return statements_.emplace(sql, raw).first->second.get();
}

Rows Database::query(const std::string& sql, const Params& params) {
    const std::lock_guard lock(mutex_);
    if (server_) return server_->query(sql, params);
    sqlite3_stmt* statement = prepared(sql);
    // Resets the cached statement on return and on a throw alike. Bindings survive a reset, so
    // without clearing them a parameter left out of the next call would keep its old value instead
    // of being NULL.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{statement};
    for (const auto& [name, value] : params) {
        // Names in params come without the colon. One the SQL does not use has index 0 and is
        // skipped.
        const int index = sqlite3_bind_parameter_index(statement, (":" + name).c_str());
        if (index > 0) bind(statement, index, value);
    }
    Rows rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            throw DatabaseError(sqlite3_errmsg(db_.get()), sqlite3_extended_errcode(db_.get()));
        }
        nlohmann::json row = nlohmann::json::object();
        // Columns sharing a name collapse into one key that holds the later value, so joins need
        // aliases to keep both.
        for (int c = 0; c < columns; ++c)
            row[sqlite3_column_name(statement, c)] = column_value(statement, c);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quillmoth::backend
