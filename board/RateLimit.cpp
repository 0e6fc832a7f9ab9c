#include "board/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace swarm::board {

namespace {
double filled(double left, double perSecond, double seconds, int most) {
    return std::min<double>(most, left + perSecond * seconds);
}
}  // namespace

int RateLimit::take(const std::string& who, Clock::time_point now) {
    if (perMinute_ <= 0) return 0;
    const double perSecond = perMinute_ / 60.0;
    const std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMostRemembered) forgetFull(now);
    const auto it = buckets_.try_emplace(who, Bucket{static_cast<double>(perMinute_), now}).first;
    Bucket& bucket = it->second;
    bucket.left = filled(bucket.left, perSecond, std::chrono::duration<double>(now - bucket.at).count(), perMinute_);
    bucket.at = now;
    if (bucket.left >= 1) {
        bucket.left -= 1;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.left) / perSecond)));
}

void RateLimit::forgetFull(Clock::time_point now) {
    const double perSecond = perMinute_ / 60.0;
    std::erase_if(buckets_, [&](const auto& entry) {
        const Bucket& b = entry.second;
        return filled(b.left, perSecond, std::chrono::duration<double>(now - b.at).count(), perMinute_) >= perMinute_;
    });
}

}  // namespace swarm::board
