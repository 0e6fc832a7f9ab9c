#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Every scene of the game, in build order, by name.
void registerScenes(Engine& engine);

}  // namespace swarm
