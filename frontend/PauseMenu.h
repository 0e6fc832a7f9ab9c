#pragma once
#include <string>

#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

// The pause toggle. The revive offer holds the game through the same flag, without touching the
// time scale.
class PauseMenu : public BehaviourOf<PauseMenu> {
public:
    static inline bool GameIsPaused = false;

    std::string playImage;   // the button's picture while paused
    std::string pauseImage;  // the button's picture while the game runs
    Ref<Button> button;
    ObjectRef exit;          // while this panel shows, the game is held paused

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("playImage", s.playImage); v("pauseImage", s.pauseImage); v("button", s.button); v("exit", s.exit);
    }

    void onCreate() override;
    void onFrame() override;
    void pauseGame();
};
SWARM_SHARED_LASTING(PauseMenu, GameIsPaused);

// Shows the pause panel while the player has paused (not while the revive offer holds the game).
class PauseOverlay : public BehaviourOf<PauseOverlay> {
public:
    ObjectRef panel;
    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) { v("panel", s.panel); }
    void onFrame() override;
};

// Keeps the settings rows showing the player's current settings.
class SettingsPanel : public BehaviourOf<SettingsPanel> {
public:
    Ref<Label> music, effects, sound, vibration;
    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("music", s.music); v("effects", s.effects); v("sound", s.sound); v("vibration", s.vibration);
    }
    void onFrame() override;
};

}  // namespace swarm
