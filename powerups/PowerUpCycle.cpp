// What the six power-ups share: their spider snapshot, their share of it, their clouds, loops and
// bonus messages.
#include "powerups/PowerUpCycle.h"

#include "spiders/Spider.h"

namespace swarm::powerups {

namespace {
constexpr std::size_t kCrowdedField = 33;
constexpr std::size_t kFullField = 75;
}  // namespace

// Entries are references, not bare pointers, because effects run for seconds and stillLive() must
// be able to see that a spider has gone.
std::vector<ObjectRef> snapshotLiveSpiders(Scene& scene) {
    std::vector<GameObject*> room;
    std::vector<ObjectRef> live;
    findLiveSpiders(scene, room, live);
    return live;
}

Spider* stillLive(const ObjectRef& entry) {
    GameObject* o = entry.get();  // null once destroyed
    Spider* s = o ? o->get<Spider>() : nullptr;
    return s && !s->IsDestroy ? s : nullptr;
}

// With a divisor of 3, 32 spiders give 10, 33 give 8, 74 give 18 and 75 give 15. Division rounds
// down, so two spiders give none, and a divisor of 0 would divide by zero in a field under 33.
std::size_t shareOf(std::size_t snapshotSize, std::size_t smallFieldDivisor) {
    std::size_t divisor = smallFieldDivisor;
    if (snapshotSize >= kCrowdedField) ++divisor;
    if (snapshotSize >= kFullField) ++divisor;
    return snapshotSize / divisor;
}

GameObject& buildPowerUpObject(Scene& scene, const std::string& name, const std::string& icon) {
    GameObject& o = scene.create(name);
    o.setPosition(kWaitingPlace);
    auto& look = o.add<SpriteRenderer>();
    look.sprite = icon;
    look.sortingOrder = kIconOrder;
    auto& body = o.add<RigidBody>();
    body.gravityScale = kRestingGravity;
    body.linearDrag = kDriftDrag;
    body.constraints = FreezeRotation;
    o.add<AudioSource>();
    // Switched off before the caller adds its own behaviour, so that behaviour's onCreate() waits
    // for the first spawn and records that place in oriPos.
    o.setActive(false);
    return o;
}

void styleClouds(ParticleEmitter* emitter, Color color, float speed, float size) {
    if (!emitter) return;
    emitter->startColor = color;
    emitter->startSpeed = speed;
    emitter->startSize = size;
}

void playLoop(AudioSource* source, const AudioClip& clip) {
    if (!source) return;
    source->clip = clip;
    source->loop = true;
    source->play();
}

}  // namespace swarm::powerups
