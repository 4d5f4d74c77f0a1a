/*
 * Keeps finished pictures in memory by sketch id, within a byte budget, and drops the least
 * recently used first. A caller asks for the generation before reading the sketch, then passes
 * that number to find and store. A change reported through forget raises the number, so a picture
 * made from older data is refused when it arrives late.
 */
#include "quillmoth/backend/view_cache.hpp"

namespace quillmoth::backend {

std::uint64_t ViewCache::generation(const std::string& sketch_id) {
    const std::lock_guard lock(mutex_);
    const auto found = generations_.find(sketch_id);
    if (found != generations_.end()) return found->second;
    // A sketch never seen starts at the current count, so one that changed before is still new.
    return generations_.emplace(sketch_id, next_generation_).first->second;
}

ViewCache::Shared ViewCache::find(const std::string& sketch_id, std::uint64_t generation) {
    const std::lock_guard lock(mutex_);
    const auto found = pictures_.find(sketch_id);
    if (found == pictures_.end() || found->second.generation != generation) return nullptr;
    // Splicing moves the list node without invalidating iterators, so the one kept in the entry
    // stays good.
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    return found->second.picture;
}

void ViewCache::store(const std::string& sketch_id, std::uint64_t generation, Shared picture) {
    const std::lock_guard lock(mutex_);
    const auto current = generations_.find(sketch_id);
    if (!picture || current == generations_.end() || current->second != generation ||
        picture->bytes.size() > max_bytes_) {
        return;
    }
    // The old entry must go first: emplace would not overwrite it, and its bytes would stay
    // counted.
    drop_locked(sketch_id);
    recent_.push_front(sketch_id);
    bytes_ += picture->bytes.size();
    pictures_.emplace(sketch_id, Entry{generation, std::move(picture), recent_.begin()});
    evict_locked();
}

void ViewCache::forget(const nlohmann::json& sketch_row) {
    if (!sketch_row.is_object() || !sketch_row.contains("id") || !sketch_row["id"].is_string()) {
        return;
    }
    const std::string& sketch_id = sketch_row["id"].get_ref<const std::string&>();
    const std::lock_guard lock(mutex_);
    // Raised even when no picture is held, because one may be in the making: started at 4, it is
    // refused once this sets 5.
    generations_[sketch_id] = ++next_generation_;
    drop_locked(sketch_id);
}

void ViewCache::drop_locked(std::string_view sketch_id) {
    const auto old = pictures_.find(sketch_id);
    if (old == pictures_.end()) return;
    bytes_ -= old->second.picture->bytes.size();
    recent_.erase(old->second.recent);
    pictures_.erase(old);
}

// The newest entry sits at the front and store admits none above the budget, so it outlasts this
// loop.
void ViewCache::evict_locked() {
    while (bytes_ > max_bytes_ && !recent_.empty()) drop_locked(std::string(recent_.back()));
}

}  // namespace quillmoth::backend
