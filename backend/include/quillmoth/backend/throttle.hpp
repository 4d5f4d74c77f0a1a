#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmoth::backend {

// A token bucket: `capacity` attempts at once, then one more every `seconds_per_token`.
struct ThrottleRule {
    double capacity;
    double seconds_per_token;
};

// Rate limits by key (a client address, an account) held in memory. Thread-safe.
class Throttle {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit Throttle(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

    // Whether the key has no attempt left under the rule; spends nothing.
    bool exhausted(std::string_view key, const ThrottleRule& rule);
    // Spends one attempt of the key (an empty bucket stays empty).
    void spend(std::string_view key, const ThrottleRule& rule);
    // Spends one attempt when there is one; answers whether there was.
    bool take(std::string_view key, const ThrottleRule& rule);

  private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    Bucket& refilled_locked(std::string_view key, const ThrottleRule& rule);
    void forget_full_buckets_locked();

    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace quillmoth::backend
