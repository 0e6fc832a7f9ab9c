#pragma once
#include "app/Options.h"

namespace swarm {

// Runs without window or sound as fast as the machine allows and prints one JSON line.
int runHeadless(const Options& options);

}  // namespace swarm
