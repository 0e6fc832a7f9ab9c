#pragma once
#include <string>
#include <vector>

#include "powerups/PowerUpCycle.h"

namespace swarm {

// The freeze: snow, frost and icy clouds; while it acts, sleepers stay asleep.
class FreezePowerUp : public PowerUpCycle<FreezePowerUp> {
public:
    ObjectRef frozen;
    Ref<ParticleEmitter> leftSmoke;
    Ref<ParticleEmitter> rightSmoke;
    ObjectRef snowfall;
    ObjectRef crystal;
    Ref<RigidBody> frozenBody;
    Color color;
    AudioClip freezing;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubble", s.bubble); v("frozen", s.frozen); v("leftSmoke", s.leftSmoke); v("rightSmoke", s.rightSmoke);
        v("snowfall", s.snowfall); v("crystal", s.crystal); v("frozenBody", s.frozenBody); v("oriPos", s.oriPos);
        v("color", s.color); v("freezing", s.freezing); v("audioSource", s.audioSource);
    }

private:
    GameObject* powerUpObject() const override { return frozen.get(); }
    RigidBody* powerUpBody() const override { return frozenBody.get(); }
    void release() override;
    Routine ReleaseSmoke();
};

// The crystal's look: frost over every sleeping spider while it is shown, so the player sees
// which spiders the freeze holds.
class FrostOnSleepers : public BehaviourOf<FrostOnSleepers> {
public:
    std::string picture;
    float scale = 1;
    int sortingOrder = 0;
    Color tint = Color::white();

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("picture", s.picture); v("scale", s.scale); v("sortingOrder", s.sortingOrder); v("tint", s.tint);
    }

    void onEnable() override;
    void onFrame() override;

private:
    std::vector<ObjectRef> frost;  // one piece per sleeper, made as needed and kept
};

GameObject& buildFreeze(Scene& scene, const powerups::SceneParts& parts);

}  // namespace swarm
