#pragma once
#include "app/Options.h"

namespace swarm {

// Plays in a window (or renders one screenshot off screen).
int runWindow(const Options& options);

}  // namespace swarm
