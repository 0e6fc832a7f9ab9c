#pragma once
#include "frontend/PauseMenu.h"
#include "scenes/Engine.h"

namespace swarm {

// The pause button, the pause panel with the player's settings, and the question whether to
// leave the game. Returns the pause toggle, whose button is the pause button.
PauseMenu& buildPausePanel(Scene& scene);

// Asks whether to leave the game, as the close button does.
void askToLeave(Scene& scene);

}  // namespace swarm
