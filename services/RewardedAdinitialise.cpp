#include "services/RewardedAdinitialise.h"

#include <utility>

#include "services/AdUnits.h"

namespace swarm {

void rewardedAdinitialise::onCreate() {
    platform::AdService& ads = engine().adverts();
    ads.setiOSAppPauseOnBackground(true);
    ads.initialize([] {});
    CreateAndLoadRewardedAd();
}

void rewardedAdinitialise::onFrame() {
    const AdvertSlot::Heard heard = rewardedAd_.listen();
    if (heard.failedToLoad) HandleRewardedAdFailedToLoad();
    if (heard.earnedReward) HandleUserEarnedReward();
    if (heard.closed) HandleRewardedAdClosed();
    if (rewardedAd_.retryDue(time().unscaledTime)) CreateAndLoadRewardedAd();
}

void rewardedAdinitialise::CreateAndLoadRewardedAd() {
    rewardedAd_.createAndLoad(engine().adverts(), kRewardedUnit.in(engine().settings()));
}

void rewardedAdinitialise::UserChoseToWatchAd() {
    if (rewardedAd_.showing()) return;
    if (!rewardedAd_.isLoaded()) {
        rewardedAdinitialise::adPlayed = true;
        return;
    }
    rewardedAd_.show();
    if (!rewardedAd_.isLoaded()) CreateAndLoadRewardedAd();
}

void rewardedAdinitialise::HandleRewardedAdFailedToLoad() {
    // Tried again from the frame hook after a pause that grows with every failure.
    if (!rewardedAd_.isLoaded()) rewardedAd_.retryLater(time().unscaledTime);
}

void rewardedAdinitialise::HandleUserEarnedReward() { rewardEarned_ = true; }

void rewardedAdinitialise::HandleRewardedAdClosed() {
    // The revive comes once the advert is out of the way: until then it covers a game that would
    // run on unseen.
    if (std::exchange(rewardEarned_, false)) rewardedAdinitialise::adPlayed = true;
    if (!rewardedAd_.isLoaded() && !rewardedAd_.loading() && !rewardedAd_.retryPending()) CreateAndLoadRewardedAd();
}

// ---- In the game scene ----

rewardedAdinitialise& addRewardedAdvert(Scene& scene) {
    return scene.create("rewardedAdinitialise").add<rewardedAdinitialise>();
}

}  // namespace swarm
