#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Object.h"

namespace platform {

class Scene;
class PhysicsWorld;

// Moves every emitter's particles and records which colliders they touched.
class ParticleSystem {
public:
    void advance(Scene& scene, PhysicsWorld& physics, float dt);
    // (emitter object, touched object) pairs since the last call; one per pair and frame.
    std::vector<std::pair<ObjectRef, ObjectRef>> takeContacts();

private:
    static void emit(class ParticleEmitter& emitter, std::uint64_t& rng, int count);
    std::vector<std::pair<ObjectRef, ObjectRef>> contacts_;
};

}  // namespace platform
