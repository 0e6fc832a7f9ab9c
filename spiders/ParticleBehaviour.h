#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Sits on an emitter whose particles kill the spiders they touch, once its collisions are on:
// green ones always, violet ones too for an inner destructor. Each kill scores and dissolves.
class ParticleBehaviour : public BehaviourOf<ParticleBehaviour> {
public:
    Ref<ParticleEmitter> part;  // the emitter on the same object, taken at creation
    bool IsInnerDestructor = false;
    AudioClip voiletKillClip;
    AudioClip greenKillClip;
    Ref<AudioSource> audioSource;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("part", s.part); v("IsInnerDestructor", s.IsInnerDestructor); v("voiletKillClip", s.voiletKillClip);
        v("greenKillClip", s.greenKillClip); v("audioSource", s.audioSource);
    }

    void onCreate() override;
    void onParticleContact(GameObject& other) override;

private:
    void playKill(const AudioClip& clip);
};

}  // namespace swarm
