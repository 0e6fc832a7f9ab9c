#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The blade the controller puts out at a streak of 16: a piece the finger drags, with a spinning
// piece on it.
void bindBlade(Scene& scene, Starter& starter);

}  // namespace swarm
