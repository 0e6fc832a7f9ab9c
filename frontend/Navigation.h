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
    // A game, from the menu: the kind chosen last (chooseGame), else an ordinary one.
    void PlayGame();
    // What PlayGame starts: the game scene's launch text (an ordinary game's is empty).
    void chooseGame(std::string launch) { nextGame_ = std::move(launch); }
    // A new game, from the end of one.
    void PlayAgainGame();
    // Back to the menu.
    void MainMenuGame();
    // Any scene, by name.
    void GoTo(const std::string& scene);
    // Any scene, by name, with its launch text.
    void GoTo(const std::string& scene, std::string launch);
    void playClick();

private:
    std::string nextGame_;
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
