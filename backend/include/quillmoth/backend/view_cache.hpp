#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::backend {

// The picture a public link shows: the published still as stored or the sketch drawn by the
// engine. Drawing a large sketch costs seconds and gigabytes, so each picture is made once per
// change of its sketch and kept here, within a memory budget (the least recently used go first).
class ViewCache {
  public:
    struct Picture {
        std::string media_type;
        std::string bytes;
    };
    using Shared = std::shared_ptr<const Picture>;

    explicit ViewCache(std::size_t max_bytes = 256u * 1024 * 1024) : max_bytes_(max_bytes) {}

    // Read before the sketch's row, and handed back to `store`: a picture made from a row that
    // changed meanwhile is not kept.
    std::uint64_t generation(const std::string& sketch_id);
    Shared find(const std::string& sketch_id, std::uint64_t generation);
    void store(const std::string& sketch_id, std::uint64_t generation, Shared picture);
    // A row of `sketches` changed or went: its picture is made again when next asked for.
    void forget(const nlohmann::json& sketch_row);

  private:
    struct Entry {
        std::uint64_t generation = 0;
        Shared picture;
        std::list<std::string>::iterator recent;
    };

    void evict_locked();
    void drop_locked(std::string_view sketch_id);

    std::size_t max_bytes_;
    std::mutex mutex_;
    std::uint64_t next_generation_ = 1;
    std::map<std::string, std::uint64_t, std::less<>> generations_;
    std::map<std::string, Entry, std::less<>> pictures_;
    std::list<std::string> recent_;  // most recently used first
    std::size_t bytes_ = 0;
};

}  // namespace quillmoth::backend
