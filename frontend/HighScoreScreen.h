#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The table of the five best scores, with a button that starts a game in the scene `gameScene`.
void buildHighScoreScene(Scene& scene, const std::string& gameScene);

}  // namespace swarm
