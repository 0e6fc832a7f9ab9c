#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The bubble and the six power-ups, each resting inactive until the controller sends it up.
void bindPowerUps(Scene& scene, Starter& starter);

}  // namespace swarm
