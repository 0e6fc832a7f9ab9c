#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The game itself: the field, the controller and everything it binds.
void buildGameScene(Scene& scene);

}  // namespace swarm
