// Particle kills: the beam's particles dissolve the spiders they touch.
#include "spiders/ParticleBehaviour.h"

#include "game/Starter.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
constexpr float kGreenPoints = 2;
constexpr float kVioletPoints = 4;
// Many particles kill at once: each sound stays soft.
constexpr float kKillVolume = 0.2f;
}  // namespace

void ParticleBehaviour::onCreate() { part = Ref<ParticleEmitter>(object().get<ParticleEmitter>()); }

void ParticleBehaviour::onParticleContact(GameObject& other) {
    if (other.tag() != "spider") return;
    Spider* s = other.get<Spider>();
    if (!s || s->IsDestroy) return;
    if (s->isPhaseTwo) {
        if (!IsInnerDestructor) return;
        playKill(voiletKillClip);
        Starter::score += kVioletPoints;
    } else {
        Starter::score += kGreenPoints;
        playKill(greenKillClip);
    }
    // Particle kills change the score only: the streak and the charge are the fingers' own.
    s->IsBeamHit = true;
    s->IsDestroy = true;
}

void ParticleBehaviour::playKill(const AudioClip& clip) {
    if (AudioSource* source = audioSource.get()) source->playOneShot(clip, kKillVolume);
}

}  // namespace swarm
