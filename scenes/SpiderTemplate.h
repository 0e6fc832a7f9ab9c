#pragma once
#include "game/Platform.h"

namespace swarm {

// Builds the spider template (kept inactive in the scene) from which spiders are made.
GameObject& buildSpiderTemplate(Scene& scene);

}  // namespace swarm
