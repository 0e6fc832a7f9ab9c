#pragma once
// Particle emitters, simulated in game time so their contacts play the same with or without a window.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace platform {

struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float rotation = 0;
    float spin = 0;
    Color color = Color::white();
};

struct ParticleBurst {
    float time = 0;  // seconds after play
    int count = 10;
};

class ParticleEmitter : public ComponentOf<ParticleEmitter, ParticleEmitter> {
public:
    // Look and motion of new particles.
    std::string sprite = "sprites/particle_dot.svg";
    Color startColor = Color::white();
    float startSize = 0.2f;        // world units
    float startSizeSpread = 0;     // +- fraction of startSize
    float startSpeed = 1;          // world units per second
    float startSpeedSpread = 0;    // +- fraction
    float lifetime = 1;
    float lifetimeSpread = 0;      // +- fraction
    float emissionRate = 10;       // particles per second while playing
    std::vector<ParticleBurst> bursts;
    float gravityModifier = 0;     // times the world's gravity
    float direction = 90;          // degrees; 90 is up
    float spread = 360;            // cone width in degrees
    float shapeRadius = 0;         // spawn within this radius of the emitter
    Vec2 shapeBox{0, 0};           // or within this box (width, height) when non-zero
    float endSizeFactor = 1;       // size at the end of life relative to the start
    float fadeIn = 0;              // fraction of life spent fading in
    float fadeOut = 0.3f;          // fraction of life spent fading out
    float drag = 0;                // velocity damping per second
    float spin = 0;                // degrees per second, +- random
    bool collision = false;        // particles report the colliders they touch
    bool dieOnCollision = false;
    bool looping = true;
    float duration = 5;            // seconds of emission per cycle when not looping
    bool playOnCreate = false;
    int maxParticles = 1000;
    int sortingOrder = 10;
    bool additive = false;         // particles add light instead of covering: sparks, glints
    bool emissive = false;         // particles shine by themselves: the field's light does not dim them
    bool alignToVelocity = false;  // particles point along their flight instead of a random turn

    void play();
    void stop(bool clear = false);
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    void clear() { particles_.clear(); }

private:
    friend class ParticleSystem;
    bool playing_ = false;
    float playTime_ = 0;
    float emitDebt_ = 0;
    std::size_t nextBurst_ = 0;
    std::uint64_t seed_ = 0;
    std::vector<Particle> particles_;
};

}  // namespace platform
