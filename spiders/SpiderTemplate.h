#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Builds the spider template (kept inactive in the scene) from which spiders are made.
GameObject& buildSpiderTemplate(Scene& scene);

}  // namespace swarm
