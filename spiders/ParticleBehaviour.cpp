// Particle kills: the beam's particles dissolve the spiders they touch.
#include "spiders/ParticleBehaviour.h"

#include "spiders/Spider.h"

namespace swarm {

namespace {
// Many particles kill at once: each sound stays soft.
constexpr float kKillVolume = 0.2f;
}  // namespace

void ParticleBehaviour::onCreate() { part = Ref<ParticleEmitter>(object().get<ParticleEmitter>()); }

void ParticleBehaviour::onParticleContact(GameObject& other) {
    if (other.tag() != "spider") return;
    Spider* s = other.get<Spider>();
    if (!s || s->IsDestroy) return;
    if (s->isPhaseTwo && !IsInnerDestructor) return;
    // Particle kills change the score only: the streak and the charge are the fingers' own.
    s->kill(KillCause::Particle, KillPay::Points);
    playKill(s->isPhaseTwo ? voiletKillClip : greenKillClip);
}

void ParticleBehaviour::playKill(const AudioClip& clip) {
    if (AudioSource* source = audioSource.get()) source->playOneShot(clip, kKillVolume);
}

}  // namespace swarm
