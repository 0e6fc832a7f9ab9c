// Sending power-ups into play: a bubble with one of them inside, once the score allows.
#include "game/PowerUpDelivery.h"

#include <algorithm>

#include "rules/PowerUpFlags.h"
#include "rules/Round.h"

namespace swarm {

namespace {
// Below this score the bubble never rises faster than the gentlest of the strong drifts.
constexpr float kFastDriftScore = 500;
constexpr std::int32_t kGentlestStrongDrift = -4;
// The score above which the first bubble comes.
constexpr float kFirstBubbleScore = 120;
}  // namespace

void PowerUpDelivery::deliverPowerUps() {
    if (Round::score <= bubbleStart) return;
    const std::int32_t choice = random().range(1, choices);
    const std::int32_t a = random().range(-7, -2);
    const std::int32_t drift = a >= kGentlestStrongDrift || Round::score >= kFastDriftScore ? a : kGentlestStrongDrift;
    if (!powerUpInPlay()) sendPowerUp(choice, drift);
    // An absolute score, drawn again at every attempt: above the highest draw every frame tries.
    const std::int32_t r = random().range(2, 4);
    bubbleStart = static_cast<float>((choice == 2 ? 16 : 32) + 7 * choice - 16 * drift * r);
}

bool PowerUpDelivery::powerUpInPlay() const {
    if (bubble && bubble->activeSelf()) return true;
    for (const DeliverablePowerUp& p : powerUps)
        if (p.object && p.object->activeSelf()) return true;
    // A bubble switched off by its time limit during its burst is reset a moment later; a new
    // one sent before that would be switched off with it and release its power-up unpopped.
    return PowerUpFlags::bubblePopped;
}

ObjectRef PowerUpDelivery::powerUp(std::string_view name) const {
    for (const DeliverablePowerUp& p : powerUps)
        if (p.name == name) return p.object;
    return {};
}

void PowerUpDelivery::sendPowerUp(std::int32_t choice, std::int32_t drift) {
    const auto drawn = std::find_if(powerUps.begin(), powerUps.end(),
                                    [choice](const DeliverablePowerUp& p) { return p.choice == choice; });
    power = drawn != powerUps.end() ? drawn->object : ObjectRef{};
    for (const DeliverablePowerUp& p : powerUps)
        if (p.replaces && p.replaces(liveSpiders(), random())) power = p.object;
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

// A game that has ended sends its rising bubble away with the power-up inside, as its time limit
// would: nothing of play floats over the end screen. One popped already acts to its end.
void PowerUpDelivery::withdrawRisingBubble() {
    GameObject* carrier = bubble.get();
    if (!carrier || !carrier->activeSelf() || PowerUpFlags::bubblePopped) return;
    carrier->setActive(false);
    if (GameObject* inside = power.get()) inside->setActive(false);
}

// ---- In the game scene ----

void bindPowerUpDelivery(Scene& scene, PowerUpDelivery& delivery, const ObjectRef& bonus,
                         const Ref<ParticleEmitter>& leftClouds, const Ref<ParticleEmitter>& rightClouds) {
    BuiltPowerUps built = buildPowerUps(scene, bonus, leftClouds, rightClouds);
    delivery.bubble = built.bubble;
    delivery.powerUps = std::move(built.powerUps);
    delivery.choices = built.choices;
    delivery.bubbleStart = kFirstBubbleScore;
}

}  // namespace swarm
