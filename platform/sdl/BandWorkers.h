#pragma once
// A few threads that share out the rows of a frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::sdl {

class BandWorkers {
public:
    // `helpers` threads besides the caller's.
    explicit BandWorkers(int helpers);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int threads() const { return static_cast<int>(helpers_.size()) + 1; }
    // Runs job(band) for every band in [0, bands) on the helpers and the caller; returns when all are done.
    void run(int bands, const std::function<void(int)>& job);

private:
    void help();
    void takeBands();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    std::atomic<int> nextBand_{0};
    int helping_ = 0;
    std::uint64_t round_ = 0;
    bool quit_ = false;
};

}  // namespace platform::sdl
