#pragma once

#include <chrono>

namespace quillmoth::brush {

// Adds the milliseconds between its construction and its end to a total, and counts one call.
class ElapsedTime {
  public:
    ElapsedTime(double& totalMs, int& calls) : totalMs_(totalMs), calls_(calls) {}
    ~ElapsedTime() {
        totalMs_ +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count();
        ++calls_;
    }
    ElapsedTime(const ElapsedTime&) = delete;
    ElapsedTime& operator=(const ElapsedTime&) = delete;

  private:
    double& totalMs_;
    int& calls_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace quillmoth::brush
