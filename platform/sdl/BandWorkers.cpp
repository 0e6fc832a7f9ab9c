#include "platform/sdl/BandWorkers.h"

namespace platform::sdl {

BandWorkers::BandWorkers(int helpers) {
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { help(); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void BandWorkers::takeBands() {
    for (int band; (band = nextBand_.fetch_add(1)) < bands_;) (*job_)(band);
}

void BandWorkers::run(int bands, const std::function<void(int)>& job) {
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        bands_ = bands;
        nextBand_ = 0;
        helping_ = static_cast<int>(helpers_.size());
        ++round_;
    }
    wake_.notify_all();
    takeBands();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return helping_ == 0; });
    job_ = nullptr;
}

void BandWorkers::help() {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || round_ != seen; });
        if (quit_) return;
        seen = round_;
        lock.unlock();
        takeBands();
        lock.lock();
        if (--helping_ == 0) done_.notify_one();
    }
}

}  // namespace platform::sdl
