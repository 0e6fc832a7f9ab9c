/*
 * Spawns, ages, moves and removes particles, one pass per emitter on an active object in each call
 * to advance. The first such pass seeds the emitter's random stream and starts it if playOnCreate
 * is set. While it plays, due bursts and the steady rate both go through emit, which stops at
 * maxParticles; the same pass then ages and moves the new particles along with the old. Particles
 * with collision on query the physics world, and the touched objects gather in contacts_ until
 * takeContacts empties it.
 */
#include "platform/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace platform {

namespace {
// Each emitter draws from its own stream, so particles never disturb the game's random draws.
float unit(std::uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 24 bits fit a float exactly, so the result starts at 0 and stays below 1.
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
}
float spread(std::uint64_t& state, float base, float fraction) {
    // Base 2 with fraction 0.25 gives values from 1.5 up to 2.5.
    return base * (1 + fraction * (unit(state) * 2 - 1));
}

}  // namespace

void ParticleSystem::emit(ParticleEmitter& e, std::uint64_t& rng, int count) {
    const Vec3 origin = e.object().position();
    for (int i = 0; i < count && static_cast<int>(e.particles_.size()) < e.maxParticles; ++i) {
        Particle p;
        Vec2 offset;
        if (e.shapeBox.x > 0 || e.shapeBox.y > 0) {
            offset = {(unit(rng) - 0.5f) * e.shapeBox.x, (unit(rng) - 0.5f) * e.shapeBox.y};
        } else if (e.shapeRadius > 0) {
            const float a = unit(rng) * 2 * std::numbers::pi_v<float>;
            // The square root spreads particles evenly over the disc: a draw of 0.25 lands at half
            // the radius, which encloses a quarter of the area.
            const float r = e.shapeRadius * std::sqrt(unit(rng));
            offset = {std::cos(a) * r, std::sin(a) * r};
        }
        p.position = {origin.x + offset.x, origin.y + offset.y};
        const float angle = (e.direction + (unit(rng) - 0.5f) * e.spread) * std::numbers::pi_v<float> / 180;
        const float speed = spread(rng, e.startSpeed, e.startSpeedSpread);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        // The floor keeps age / lifetime finite in advance.
        p.lifetime = std::max(0.01f, spread(rng, e.lifetime, e.lifetimeSpread));
        p.size = spread(rng, e.startSize, e.startSizeSpread);
        p.rotation = e.alignToVelocity ? angle * 180 / std::numbers::pi_v<float> : unit(rng) * 360;
        p.spin = (unit(rng) * 2 - 1) * e.spin;
        p.color = e.startColor;
        e.particles_.push_back(p);
    }
}

void ParticleEmitter::play() {
    if (playing_) return;
    playing_ = true;
    playTime_ = 0;
    emitDebt_ = 0;
    nextBurst_ = 0;
}

void ParticleEmitter::stop(bool clearParticles) {
    playing_ = false;
    if (clearParticles) particles_.clear();
}

void ParticleSystem::advance(Scene& scene, PhysicsWorld& physics, float dt) {
    const Vec2 gravity = physics.gravity();
    for (ParticleEmitter* e : scene.list<ParticleEmitter>()) {
        if (!e->objectActive()) continue;
        GameObject& o = e->object();
        if (e->seed_ == 0) {
            e->seed_ = o.serial() * 0x9E3779B97F4A7C15ULL + 1;
            if (e->playOnCreate) e->play();
        }
        std::uint64_t& rng = e->seed_;
        if (e->playing_) {
            const float before = e->playTime_;
            e->playTime_ += dt;
            // Bursts must be sorted by time, since the loop stops at the first one not yet due.
            while (e->nextBurst_ < e->bursts.size() && e->bursts[e->nextBurst_].time <= e->playTime_) {
                if (e->bursts[e->nextBurst_].time >= before || before == 0) emit(*e, rng, e->bursts[e->nextBurst_].count);
                ++e->nextBurst_;
            }
            e->emitDebt_ += e->emissionRate * dt;
            const int count = static_cast<int>(e->emitDebt_);
            // The fraction carries over: 10 per second at 1/60 s adds about 0.17 a frame, so a
            // particle appears about every sixth frame. Particles refused by maxParticles are not
            // owed later.
            e->emitDebt_ -= static_cast<float>(count);
            emit(*e, rng, count);
            if (!e->looping && e->playTime_ >= e->duration) e->playing_ = false;
            else if (e->looping && e->playTime_ >= e->duration && e->duration > 0) {
                // The overshoot past duration is dropped, and the zero time lets bursts at time 0
                // fire again.
                e->playTime_ = 0;
                e->nextBurst_ = 0;
            }
        }
        std::vector<GameObject*> touched;
        std::erase_if(e->particles_, [&](Particle& p) {
            p.age += dt;
            if (p.age >= p.lifetime) return true;
            p.velocity = p.velocity + gravity * (e->gravityModifier * dt);
            // Without the clamp a large drag * dt would turn the velocity around.
            if (e->drag > 0) p.velocity = p.velocity * std::max(0.0f, 1 - e->drag * dt);
            p.position = p.position + p.velocity * dt;
            if (e->alignToVelocity) p.rotation = std::atan2(p.velocity.y, p.velocity.x) * 180 / std::numbers::pi_v<float>;
            else p.rotation += p.spin * dt;
            if (!e->collision) return false;
            const float t = p.age / p.lifetime;
            const float size = p.size * (1 + (e->endSizeFactor - 1) * t);
            bool hit = false;
            for (CircleCollider* c : physics.overlapCircle(p.position, size * 0.5f)) {
                GameObject* other = &c->object();
                if (other == &o) continue;
                hit = true;
                if (std::find(touched.begin(), touched.end(), other) == touched.end()) touched.push_back(other);
            }
            return hit && e->dieOnCollision;
        });
        for (GameObject* other : touched) contacts_.emplace_back(ObjectRef(&o), ObjectRef(other));
    }
}

std::vector<std::pair<ObjectRef, ObjectRef>> ParticleSystem::takeContacts() {
    std::vector<std::pair<ObjectRef, ObjectRef>> out;
    out.swap(contacts_);
    return out;
}

}  // namespace platform
