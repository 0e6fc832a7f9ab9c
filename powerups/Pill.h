#pragma once
#include <vector>

#include "powerups/PowerUpCycle.h"

namespace swarm {

// The adrenaline pill: 20 points at once, then every live spider takes it and turns violet.
class PillPowerUp : public PowerUpCycle<PillPowerUp> {
public:
    ObjectRef pill;
    Ref<RigidBody> pillBody;
    AudioClip pillsound;  // held while the spiders are dosed
    ObjectRef bonus;
    AudioClip bonusSound;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubble", s.bubble); v("pill", s.pill); v("pillBody", s.pillBody); v("oriPos", s.oriPos);
        v("pillsound", s.pillsound); v("audioSource", s.audioSource); v("bonus", s.bonus);
        v("bonusSound", s.bonusSound);
    }

private:
    GameObject* powerUpObject() const override { return pill.get(); }
    RigidBody* powerUpBody() const override { return pillBody.get(); }
    void release() override;
    Routine adrenaline();

    std::vector<ObjectRef> spiders;
};

GameObject& buildPill(Scene& scene, const powerups::SceneParts& parts);

}  // namespace swarm
