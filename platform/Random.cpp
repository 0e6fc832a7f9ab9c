/*
 * Produces one repeatable stream of numbers from a 64-bit seed: reseed() fills the four state
 * words, and ranges and colours all draw through next(), whose count lets skip() bring a freshly
 * seeded generator to the same place.
 */
#include "platform/Random.h"

namespace platform {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(std::uint64_t seed) {
    // Saved before the loop, because splitmix advances its argument.
    seed_ = seed;
    draws_ = 0;
    for (auto& s : s_) s = splitmix(seed);
}

void Random::skip(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) next();
}

std::uint64_t Random::next() {  // xoshiro256**
    ++draws_;
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int lo, int hi) {
    // Returns without drawing, so the stream stays where it was.
    if (hi <= lo) return lo;
    // Widened first, since hi - lo can overflow an int. For -2 to 3 the span is 6, and remainders
    // 0 to 5 give -2 to 3.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<std::int64_t>(next() % span));
}

float Random::range(float lo, float hi) {
    // 24 random bits over [0, 1] inclusive, so both ends can come up.
    const float u = static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
    return lo + (hi - lo) * u;
}

Color Random::hsv(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax) {
    // Separate statements fix the order of the three draws; the order of evaluating call arguments
    // is unspecified.
    const float h = range(hueMin, hueMax);
    const float s = range(satMin, satMax);
    const float v = range(valMin, valMax);
    return colorFromHsv(h, s, v);
}

}  // namespace platform
