#pragma once
#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The music source with the tune and the danger tune.
void bindMusic(Scene& scene, Starter& starter);

}  // namespace swarm
