#pragma once
// The run's one seeded generator: the same seed and input give the same game.
#include <cstdint>

#include "platform/Math.h"

namespace platform {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint64_t next();
    // Where the numbers stand: the seed they started from and how many have been drawn since, so
    // that a run begun later (a recorded game) can be given the same numbers again.
    std::uint64_t seed() const { return seed_; }
    std::uint64_t draws() const { return draws_; }
    // Draws `count` numbers and forgets them.
    void skip(std::uint64_t count);
    // Uniform in the closed range [lo, hi].
    int range(int lo, int hi);
    float range(float lo, float hi);
    // A colour with hue, saturation and value each drawn from their closed ranges; alpha 1.
    Color hsv(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax);

private:
    std::uint64_t s_[4];
    std::uint64_t seed_ = 1;
    std::uint64_t draws_ = 0;
};

}  // namespace platform
