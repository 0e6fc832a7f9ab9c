#pragma once
// Sending power-ups into play: a bubble with one of them inside, once the score allows.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/Part.h"
#include "powerups/PowerUps.h"

namespace swarm {

class PowerUpDelivery : public Part {
public:
    float bubbleStart = 0;  // deliveries come above this score; every attempt draws it again
    ObjectRef bubble;
    std::vector<DeliverablePowerUp> powerUps;  // every registered one, by place
    int choices = 0;                           // the draw's rows

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubbleStart", s.bubbleStart); v("bubble", s.bubble); v("power", s.power);
    }

    // Frame step.
    void deliverPowerUps();
    // A game that has ended sends its rising bubble away.
    void withdrawRisingBubble();
    // The power-up of that name, or nothing.
    ObjectRef powerUp(std::string_view name) const;

private:
    bool powerUpInPlay() const;
    void sendPowerUp(std::int32_t choice, std::int32_t drift);

    ObjectRef power;  // the latest delivery's
};

// The bubble and every power-up, resting until a delivery sends one up.
void bindPowerUpDelivery(Scene& scene, PowerUpDelivery& delivery, const ObjectRef& bonus,
                         const Ref<ParticleEmitter>& leftClouds, const Ref<ParticleEmitter>& rightClouds);

}  // namespace swarm
