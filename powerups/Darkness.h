#pragma once
#include "powerups/PowerUpCycle.h"

namespace swarm {

// The darkness: 30 points at once, then dark clouds pour in over the field.
class DarknessPowerUp : public PowerUpCycle<DarknessPowerUp> {
public:
    ObjectRef smoke;
    ObjectRef bonus;
    Ref<RigidBody> smokeBody;
    Ref<ParticleEmitter> LeftSmoke;
    Ref<ParticleEmitter> RightSmoke;
    Color color1;  // its alpha is not used: the clouds are opaque
    AudioClip darksound;
    AudioClip bonusSound;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubble", s.bubble); v("smoke", s.smoke); v("bonus", s.bonus); v("smokeBody", s.smokeBody);
        v("LeftSmoke", s.LeftSmoke); v("RightSmoke", s.RightSmoke); v("oriPos", s.oriPos);
        v("color1", s.color1); v("darksound", s.darksound); v("bonusSound", s.bonusSound);
        v("audioSource", s.audioSource);
    }

private:
    GameObject* powerUpObject() const override { return smoke.get(); }
    RigidBody* powerUpBody() const override { return smokeBody.get(); }
    void release() override;
    Routine ReleaseSmoke();
};

GameObject& buildDarkness(Scene& scene, const powerups::SceneParts& parts);

}  // namespace swarm
