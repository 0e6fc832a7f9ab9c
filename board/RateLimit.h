#pragma once
// Requests a minute per address or per device, as a bucket of that many that fills again over
// a minute: a burst up to the limit, then an even pace. Each server process counts its own.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace swarm::board {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    // 0 lets everything through.
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}

    // 0 when `who` may go on (and it is counted), else the whole seconds until it may.
    int take(const std::string& who, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double left;
        Clock::time_point at;
    };
    // Past this many callers, the full buckets are forgotten: a caller with a full bucket is one
    // that has not called for a minute.
    static constexpr std::size_t kMostRemembered = 100'000;
    void forgetFull(Clock::time_point now);

    const int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace swarm::board
