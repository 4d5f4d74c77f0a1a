#pragma once

#include <cstdint>
#include <string>

namespace quillmoth::engine {

// Where the engine's random ids come from. The platform adapters feed real randomness; tests and
// replays use a seeded generator so that ids repeat from run to run.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual std::uint64_t next64() = 0;
};

// splitmix64: small, fast and the same on every build.
class SeededRandomSource final : public RandomSource {
  public:
    explicit SeededRandomSource(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next64() override;

  private:
    std::uint64_t state_;
};

// A version-4 UUID in its canonical lower-case text form.
std::string randomUuidV4(RandomSource& random);

}  // namespace quillmoth::engine
