#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The hint text and the hand that shows each gesture on the first games.
void bindTutorial(Scene& scene, Starter& starter);

}  // namespace swarm
