#include "quillmoth/backend/throttle.hpp"

#include <algorithm>

namespace quillmoth::backend {
namespace {

// Past this many keys, buckets untouched for an hour are dropped: under every rule of this
// service they have filled up again by then, so they hold nothing a new bucket would not.
constexpr std::size_t kPruneAbove = 10'000;

}  // namespace

Throttle::Bucket& Throttle::refilled_locked(std::string_view key, const ThrottleRule& rule) {
    const auto now = clock_();
    if (buckets_.size() > kPruneAbove) forget_full_buckets_locked();
    auto [found, fresh] = buckets_.try_emplace(std::string(key), Bucket{rule.capacity, now});
    Bucket& bucket = found->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
        bucket.tokens = std::min(rule.capacity, bucket.tokens + seconds / rule.seconds_per_token);
        bucket.updated = now;
    }
    return bucket;
}

void Throttle::forget_full_buckets_locked() {
    const auto stale = clock_() - std::chrono::hours(1);
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.updated < stale; });
}

bool Throttle::exhausted(std::string_view key, const ThrottleRule& rule) {
    const std::lock_guard lock(mutex_);
    return refilled_locked(key, rule).tokens < 1.0;
}

void Throttle::spend(std::string_view key, const ThrottleRule& rule) {
    const std::lock_guard lock(mutex_);
    Bucket& bucket = refilled_locked(key, rule);
    bucket.tokens = std::max(0.0, bucket.tokens - 1.0);
}

bool Throttle::take(std::string_view key, const ThrottleRule& rule) {
    const std::lock_guard lock(mutex_);
    Bucket& bucket = refilled_locked(key, rule);
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

}  // namespace quillmoth::backend
