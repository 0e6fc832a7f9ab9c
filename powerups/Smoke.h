#pragma once
#include <vector>

#include "powerups/PowerUpCycle.h"

namespace swarm {

// The smoke: clouds from both sides, and a share of the spiders stunned, to die by a tap or by
// themselves.
class SmokePowerUp : public PowerUpCycle<SmokePowerUp> {
public:
    ObjectRef smoke;
    Ref<RigidBody> smokeBody;
    Ref<ParticleEmitter> LeftSmoke;
    Ref<ParticleEmitter> RightSmoke;
    Color color;
    AudioClip smokesound;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubble", s.bubble); v("smoke", s.smoke); v("smokeBody", s.smokeBody);
        v("LeftSmoke", s.LeftSmoke); v("RightSmoke", s.RightSmoke); v("oriPos", s.oriPos);
        v("color", s.color); v("smokesound", s.smokesound); v("audioSource", s.audioSource);
    }

private:
    GameObject* powerUpObject() const override { return smoke.get(); }
    RigidBody* powerUpBody() const override { return smokeBody.get(); }
    void release() override;
    Routine ReleaseSmoke();

    std::vector<ObjectRef> spiders;
};

GameObject& buildSmoke(Scene& scene, const powerups::SceneParts& parts);

}  // namespace swarm
