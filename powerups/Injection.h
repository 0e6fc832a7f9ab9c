#pragma once
#include <vector>

#include "powerups/PowerUpCycle.h"

namespace swarm {

// The curing injection: the infected spiders are marked, made young and green, and unmarked;
// while it acts, old spiders infect nobody.
class InjectionPowerUp : public PowerUpCycle<InjectionPowerUp> {
public:
    ObjectRef injection;
    Ref<RigidBody> injectionBody;
    AudioClip pillsound;  // held while the cure acts

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubble", s.bubble); v("injection", s.injection); v("injectionBody", s.injectionBody);
        v("oriPos", s.oriPos); v("pillsound", s.pillsound); v("audioSource", s.audioSource);
    }

private:
    GameObject* powerUpObject() const override { return injection.get(); }
    RigidBody* powerUpBody() const override { return injectionBody.get(); }
    void release() override;
    Routine activateinjection();

    std::vector<ObjectRef> spiders;
};

GameObject& buildInjection(Scene& scene, const powerups::SceneParts& parts);

}  // namespace swarm
