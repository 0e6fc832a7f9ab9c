#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The streak bar, the bonus label and the sounds of touch kills and splits.
void bindTouchKills(Scene& scene, Starter& starter);

}  // namespace swarm
