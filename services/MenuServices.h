#pragma once
#include <functional>

#include "platform/SharedStatics.h"
#include "scenes/Engine.h"
#include "services/AdvertSlot.h"

namespace swarm {

// In the menu: starts the advertising service, keeps one interstitial advert loaded and shows it
// when the player starts a game; starts the push-notification service and asks for its
// permission.
class MenuServices : public BehaviourOf<MenuServices> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}

    void onCreate() override;
    // The service's news, as the inbox heard it, and the tries again after a failed load.
    void onFrame() override;

    void CreateAndLoadInterstitialAd();
    // The play button: the advert if one is loaded, else straight on to the game.
    void UserChoseToWatchAd();
    void HandleOnAdFailedToLoad();
    void HandleOnAdClosed();
    static void HandleNotificationOpened(const platform::PushNotification&) {}
    static void PromptForPushNotificationsResponse(bool) {}

    const AdvertSlot& interstitial() const { return interstitial_; }

    // The interstitial has been dealt with (shown and closed, or none to show): the menu goes on
    // to the game. The menu clears it.
    static inline bool adPlayed = false;

private:
    void setUpPush();

    AdvertSlot interstitial_{platform::AdKind::Interstitial};
};

SWARM_SHARED_LASTING_AS(MenuServices, adPlayed, "MainMenu.adPlayed");

// The menu's advert behaviour; returns what its play button does.
std::function<void()> bindInterstitialAdvert(Scene& scene);

}  // namespace swarm
