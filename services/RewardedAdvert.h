#pragma once
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"
#include "services/AdvertSlot.h"

namespace swarm {

// In the game: keeps one rewarded advert loaded and shows it when the player asks for a revive;
// watching it to the end earns the revive.
class RewardedAdvert : public BehaviourOf<RewardedAdvert> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}

    void onCreate() override;
    // The service's news, as the inbox heard it, and the tries again after a failed load.
    void onFrame() override;

    void CreateAndLoadRewardedAd();
    // The revive offer's button: the advert if one is loaded, else the revive at once.
    void UserChoseToWatchAd();
    void HandleRewardedAdFailedToLoad();
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward();

    const AdvertSlot& rewardedAd() const { return rewardedAd_; }

    // The revive has been earned (the advert watched to its end and closed, or none to show):
    // the game revives in its next frame and clears it.
    static inline bool adPlayed = false;

private:
    AdvertSlot rewardedAd_{platform::AdKind::Rewarded};
    bool rewardEarned_ = false;
};

SWARM_SHARED_STATIC(RewardedAdvert, adPlayed);

RewardedAdvert& addRewardedAdvert(Scene& scene);

}  // namespace swarm
