#pragma once
// The ways between scenes: the menu's play, play again and back to the menu, with their click,
// the hand-over from the interstitial advert, and the way home without a sound.
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

class MainMenu : public BehaviourOf<MainMenu> {
public:
    AudioClip click;
    Ref<AudioSource> audioSource;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("click", s.click); v("audioSource", s.audioSource);
    }

    void onFrame() override;
    // The scene after this one: the menu's game.
    void PlayGame();
    // This scene again: a new game.
    void PlayAgainGame();
    // The scene before this one: the game's menu.
    void MainMenuGame();
    // A scene outside the run of menu and game, by name.
    void GoTo(const std::string& scene);
    void playClick();
};

// Back to the menu without a sound.
class gotohome : public BehaviourOf<gotohome> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}
    void goHome();
};

// Every scene starts with time running, no pause and no advert hand-over left from the scene
// before, and sound playing: whatever way it was left (paused, in the beam's slow motion).
void startSceneAfresh(Engine& engine);

// A MainMenu in `scene` whose click plays on a source of its own.
MainMenu& addNavigation(Scene& scene);

}  // namespace swarm
