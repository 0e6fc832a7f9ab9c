#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Keeps the menu's play button locked for its first seconds, showing a loading indicator
// exactly while it is.
class PlayButtonLock : public BehaviourOf<PlayButtonLock> {
public:
    static constexpr float kLockSeconds = 3;

    Ref<Button> but;
    ObjectRef loader;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("but", s.but); v("loader", s.loader);
    }

    void onCreate() override;
    void onFrame() override;
    bool locked() const { return but && !but->interactable; }

private:
    Routine timer();
};

// Locks `button` behind a spinning loading indicator for the menu's first seconds.
void lockWhileLoading(Scene& scene, GameObject& button);

}  // namespace swarm
