#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The beam's charge bar, its emitter and its sounds.
void bindBeam(Scene& scene, Starter& starter);

}  // namespace swarm
