#include "powerups/PowerUps.h"

#include "game/Starter.h"
// The behaviours of the objects made here, whose headers register their shared statics.
#include "powerups/Bubble.h"
#include "powerups/Freeze.h"
#include "powerups/Injection.h"

namespace swarm {

namespace {

// The score above which the first bubble comes.
constexpr float kFirstBubbleScore = 120;

ObjectRef resting(Scene& scene, const std::string& name) {
    GameObject& o = scene.create(name);
    o.setActive(false);
    return &o;
}

}  // namespace

void bindPowerUps(Scene& scene, Starter& starter) {
    starter.smoke = resting(scene, "smoke");
    starter.dark = resting(scene, "dark");
    starter.frozen = resting(scene, "frozen");
    starter.injection = resting(scene, "injection");
    starter.vibrate = resting(scene, "vibrate");
    starter.pill = resting(scene, "pill");
    starter.bubble = resting(scene, "bubble");
    starter.bubbleStart = kFirstBubbleScore;
}

}  // namespace swarm
