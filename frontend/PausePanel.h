#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The pause button, the pause panel with the player's settings, and the leave-game question.
// Returns the pause button.
GameObject& buildPausePanel(Scene& scene);

}  // namespace swarm
