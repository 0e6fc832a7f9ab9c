#pragma once
// The local advertising service's adverts: the game's own full-screen cards, each a tip about a
// power-up, with a countdown and a close button. An interstitial can be closed once its countdown
// has run out; a rewarded card can be closed at any time but earns its reward only when its
// countdown has run to the end.
#include <memory>

#include "platform/Adverts.h"
#include "scenes/Engine.h"

namespace swarm {

class AdvertCard : public BehaviourOf<AdvertCard> {
public:
    static constexpr float kInterstitialSeconds = 5, kRewardedSeconds = 8;

    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}

    // Starts the card's countdown, shown on `countdown`; `close` is the card's close button.
    void start(platform::AdKind kind, std::shared_ptr<platform::AdShowing> showing, Ref<Label> countdown,
               Ref<Button> close);
    // The countdown runs on real time: the game's clock may stand still under the card.
    void onFrame() override;
    void close();

    platform::AdKind kind() const { return kind_; }
    float secondsLeft() const { return secondsLeft_; }
    bool watchedToEnd() const { return secondsLeft_ <= 0; }
    bool closable() const { return kind_ == platform::AdKind::Rewarded || watchedToEnd(); }

private:
    void showCountdown();

    platform::AdKind kind_ = platform::AdKind::Interstitial;
    std::shared_ptr<platform::AdShowing> showing_;
    float secondsLeft_ = 0;
    Ref<Label> countdown_;
    Ref<Button> closeButton_;
};

// Shows the local service's adverts as cards over whatever scene is running.
std::unique_ptr<platform::AdPresenter> makeAdvertCards(Engine& engine);

}  // namespace swarm
