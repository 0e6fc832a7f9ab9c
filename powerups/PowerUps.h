#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The bubble and the six power-ups, each resting off until the controller sends it up. The
// clouds use the side emitters and the bonus label the controller is bound to already.
void bindPowerUps(Scene& scene, Starter& starter);

}  // namespace swarm
