#pragma once
#include "scenes/Engine.h"
#include "services/AdvertSlot.h"

namespace swarm {

// In the game: keeps one rewarded advert loaded and shows it when the player asks for a revive;
// watching it to the end earns the revive.
class rewardedAdinitialise : public BehaviourOf<rewardedAdinitialise> {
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

private:
    AdvertSlot rewardedAd_{platform::AdKind::Rewarded};
    bool rewardEarned_ = false;
};

rewardedAdinitialise& addRewardedAdvert(Scene& scene);

}  // namespace swarm
