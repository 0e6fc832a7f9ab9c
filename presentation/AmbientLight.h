#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The one light over the play field.
void buildAmbientLight(Scene& scene);

}  // namespace swarm
