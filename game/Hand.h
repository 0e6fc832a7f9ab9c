#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The tutorial hand, its fingertip at the object's position, with the clips "touch",
// "toucheffect", "touchHold" and "touchSlide". Inactive until a hint shows it.
GameObject& buildHand(Scene& scene, int sortingOrder);

}  // namespace swarm
