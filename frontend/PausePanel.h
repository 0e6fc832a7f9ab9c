#pragma once
#include "frontend/PauseMenu.h"
#include "scenes/Engine.h"

namespace swarm {

// The pause button and the pause panel with the player's settings. Returns the pause toggle,
// whose button is the pause button.
PauseMenu& buildPausePanel(Scene& scene);
// The question whether to leave the game. Built after every other widget of the scene, so that it
// covers them all, the close and pause buttons included: only its answers can be pressed.
void buildLeaveQuestion(Scene& scene, PauseMenu& menu);

// Asks whether to leave the game, as the close button does.
void askToLeave(Scene& scene);

}  // namespace swarm
