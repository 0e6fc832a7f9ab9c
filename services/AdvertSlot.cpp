#include "services/AdvertSlot.h"

#include <algorithm>

namespace swarm {

void AdvertSlot::createAndLoad(platform::AdService& service, const std::string& unitId) {
    retryAt_.reset();
    current_ = platform::AdvertInbox(service.create(kind_, unitId));
    current_.advert()->load(platform::AdRequest{});
    loading_ = true;
}

void AdvertSlot::show() {
    if (!isLoaded()) return;
    shown_ = std::move(current_);
    current_ = {};
    shown_.advert()->show();
}

AdvertSlot::Heard AdvertSlot::listen() {
    Heard heard;
    if (current_.takeLoaded()) {
        loading_ = false;
        nextRetry_ = kFirstRetry;
    }
    if (current_.takeFailedToLoad()) {
        loading_ = false;
        heard.failedToLoad = true;
    }
    heard.earnedReward = shown_.takeEarnedReward();
    if (shown_.takeClosed()) {
        heard.closed = true;
        shown_ = {};
    }
    return heard;
}

void AdvertSlot::retryLater(double now) {
    retryAt_ = now + nextRetry_;
    nextRetry_ = std::min(nextRetry_ * 2, kLongestRetry);
}

std::string AdvertSlot::state() const {
    if (showing()) return "showing";
    if (isLoaded()) return "loaded";
    if (loading_) return "loading";
    if (retryAt_) return "retrying";
    return "none";
}

}  // namespace swarm
