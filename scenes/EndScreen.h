#pragma once
#include "game/Platform.h"

namespace swarm {

class Starter;

// The end screen, the revive indicator and offer, and the close button of the game scene,
// bound to the game's controller.
void buildEndScreen(Scene& scene, Starter& starter);

// The table of the five best scores.
void buildHighScoreScene(Scene& scene);

}  // namespace swarm
