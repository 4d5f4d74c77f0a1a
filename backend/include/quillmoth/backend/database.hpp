#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace quillmoth::backend {

class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The service's one SQLite database. Every statement runs under one lock: the server has a few
// I/O threads, and serialising database access keeps SQLite's usage simple and safe.
class Database {
  public:
    static constexpr const char* kFileName = "quillmoth.sqlite3";

    // Opens (creating when missing) the database in data_dir and brings its schema up to date.
    explicit Database(const std::filesystem::path& data_dir);

    const std::filesystem::path& path() const { return path_; }
    int schema_version() const;

    // Runs statements that take no parameters and return no rows (schema changes).
    void execute(const std::string& sql);

  private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    std::filesystem::path path_;
    std::unique_ptr<sqlite3, Closer> db_;
    mutable std::mutex mutex_;
};

}  // namespace quillmoth::backend
