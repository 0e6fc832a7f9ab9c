// Sending power-ups into play: a bubble with one of them inside, once the score allows.
#include <cstdint>

#include "game/Starter.h"
#include "powerups/Bubble.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
// Below this score the bubble never rises faster than the gentlest of the strong drifts.
constexpr float kFastDriftScore = 500;
constexpr std::int32_t kGentlestStrongDrift = -4;
}  // namespace

void Starter::deliverPowerUps() {
    if (score <= bubbleStart) return;
    const std::int32_t choice = random().range(1, 5);
    const std::int32_t a = random().range(-7, -2);
    const std::int32_t drift = a >= kGentlestStrongDrift || score >= kFastDriftScore ? a : kGentlestStrongDrift;
    if (!powerUpInPlay()) sendPowerUp(choice, drift);
    // An absolute score, drawn again at every attempt: above the highest draw every frame tries.
    const std::int32_t r = random().range(2, 4);
    bubbleStart = static_cast<float>((choice == 2 ? 16 : 32) + 7 * choice - 16 * drift * r);
}

bool Starter::powerUpInPlay() const {
    for (const ObjectRef* o : {&smoke, &frozen, &pill, &dark, &vibrate, &injection, &bubble})
        if (*o && (*o)->activeSelf()) return true;
    // A bubble switched off by its time limit during its burst is reset a moment later; a new
    // one sent before that would be switched off with it and release its power-up unpopped.
    return bubbleScript::bubblePopped;
}

// A game that has ended sends its rising bubble away with the power-up inside, as its time limit
// would: nothing of play floats over the end screen. One popped already acts to its end.
void Starter::withdrawRisingBubble() {
    GameObject* carrier = bubble.get();
    if (!carrier || !carrier->activeSelf() || bubbleScript::bubblePopped) return;
    carrier->setActive(false);
    if (GameObject* inside = power.get()) inside->setActive(false);
}

void Starter::sendPowerUp(std::int32_t choice, std::int32_t drift) {
    static constexpr ObjectRef Starter::*kChoices[] = {&Starter::smoke, &Starter::frozen, &Starter::dark,
                                                       &Starter::vibrate, &Starter::pill};
    power = this->*kChoices[choice - 1];
    // The cure comes only while an old spider radiates, and then about half of the time.
    for (const ObjectRef& entry : spiders) {
        const Spider* s = entry ? entry->get<Spider>() : nullptr;
        if (!s || !s->tooOld || !s->radiation || !s->radiation->isPlaying()) continue;
        if (random().range(1, 2) == 2) power = injection;
        break;
    }
    GameObject* sent = power.get();
    GameObject* carrier = bubble.get();
    if (sent) sent->setActive(true);
    if (carrier) carrier->setActive(true);
    const std::int32_t dx = random().range(-2, 1);
    if (!sent || !carrier) return;
    const Vec3 at = sent->position();
    sent->setPosition({at.x + static_cast<float>(dx), at.y, at.z});
    // Both rise alike from a standstill, so the power-up stays inside the bubble.
    const float gravity = static_cast<float>(drift) / 10;
    for (GameObject* riser : {sent, carrier}) {
        if (RigidBody* body = riser->get<RigidBody>()) {
            body->gravityScale = gravity;
            body->setVelocity({0, 0});
        }
    }
    carrier->setPosition(sent->position());
}

}  // namespace swarm
