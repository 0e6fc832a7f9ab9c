#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The main menu: the game's picture, the play button (locked for its first seconds, and
// showing an advert before the game when one is loaded), the best scores, the world board and the
// settings, with the board's own.
void buildMenuScene(Scene& scene);

}  // namespace swarm
