#pragma once
#include "game/Platform.h"

namespace swarm {

// Every scene of the game, in build order, by name.
void registerScenes(Engine& engine);

// Scene builders.
void buildGameScene(Scene& scene);

}  // namespace swarm
