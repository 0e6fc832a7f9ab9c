#pragma once
#include <string>

#include "scenes/Engine.h"

namespace swarm {

// The splash: the picture fades in, stays, fades out, and the next scene follows, 3.5 s after
// the start in all.
class SplashFade : public BehaviourOf<SplashFade> {
public:
    static constexpr float kFadeIn = 0.5f, kHold = 2, kFadeOut = 1.5f;

    Ref<Image> splashImage;
    std::string loadLevel;  // the scene that follows

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("splashImage", s.splashImage); v("loadLevel", s.loadLevel);
    }

    void onCreate() override { startRoutine(show()); }

private:
    Routine show();
    void Fade();
    void FadeOut();
};

// The splash scene: the game's picture on the dark, then the scene named `next`.
void buildSplashScene(Scene& scene, const std::string& next);

}  // namespace swarm
