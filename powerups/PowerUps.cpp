#include "powerups/PowerUps.h"

#include "game/Starter.h"
#include "powerups/Bubble.h"
#include "powerups/Darkness.h"
#include "powerups/Freeze.h"
#include "powerups/Injection.h"
#include "powerups/Pill.h"
#include "powerups/Shock.h"
#include "powerups/Smoke.h"

namespace swarm {

namespace {
// The score above which the first bubble comes.
constexpr float kFirstBubbleScore = 120;
}  // namespace

void bindPowerUps(Scene& scene, Starter& starter) {
    const powerups::SceneParts parts{&buildBubble(scene), starter.bonus, starter.LeftSmoke, starter.RightSmoke};
    starter.bubble = parts.bubble;
    starter.smoke = &buildSmoke(scene, parts);
    starter.dark = &buildDarkness(scene, parts);
    starter.frozen = &buildFreeze(scene, parts);
    starter.injection = &buildInjection(scene, parts);
    starter.vibrate = &buildShock(scene, parts);
    starter.pill = &buildPill(scene, parts);
    starter.bubbleStart = kFirstBubbleScore;
}

}  // namespace swarm
