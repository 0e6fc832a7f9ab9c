#pragma once
#include <string>

#include "rules/Pause.h"
#include "scenes/Engine.h"

namespace swarm {

// The pause toggle. The revive offer holds the game through the same flag, without touching the
// time scale.
class PauseMenu : public BehaviourOf<PauseMenu> {
public:
    std::string playImage;   // the button's picture while paused
    std::string pauseImage;  // the button's picture while the game runs
    Ref<Button> button;
    ObjectRef exit;          // while this panel shows, the game is held paused
    // While this shows (the revive offer, which holds the game itself), the pause button does
    // nothing: resuming would run the game under the offer.
    ObjectRef offer;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("playImage", s.playImage); v("pauseImage", s.pauseImage); v("button", s.button); v("exit", s.exit);
        v("offer", s.offer);
    }

    void onCreate() override;
    void onFrame() override;
    void pauseGame();
    // The pause button and the pause panel's resume.
    void pressPauseButton();
    // Shows the exit panel, which asks whether to leave the game; staying goes back to the game
    // as it was, running or paused.
    void askToLeave();
    void stay();

private:
    bool resumeOnStay_ = false;
};

// Shows the pause panel while the player has paused (not while the revive offer holds the game),
// giving way to the question whether to leave.
class PauseOverlay : public BehaviourOf<PauseOverlay> {
public:
    ObjectRef panel;
    Ref<PauseMenu> pause;  // its exit panel is the question
    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) { v("panel", s.panel); v("pause", s.pause); }
    void onFrame() override;
};

}  // namespace swarm
