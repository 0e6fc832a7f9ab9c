#pragma once
// The ways between scenes: the menu's play, play again and back to the menu, with their click,
// the hand-over from the interstitial advert, and the way home without a sound.
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

class Navigation : public BehaviourOf<Navigation> {
public:
    AudioClip click;
    Ref<AudioSource> audioSource;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("click", s.click); v("audioSource", s.audioSource);
    }

    void onFrame() override;
    // A game, from the menu.
    void PlayGame();
    // A new game, from the end of one.
    void PlayAgainGame();
    // Back to the menu.
    void MainMenuGame();
    // Any scene, by name.
    void GoTo(const std::string& scene);
    void playClick();
};

// Back to the menu without a sound.
class GoHome : public BehaviourOf<GoHome> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}
    void goHome();
};

// Every scene starts with time running, no pause and no advert hand-over left from the scene
// before, and sound playing: whatever way it was left (paused, in the beam's slow motion).
void startSceneAfresh(Engine& engine);

// A Navigation in `scene` whose click plays on a source of its own.
Navigation& addNavigation(Scene& scene);

}  // namespace swarm
