#pragma once
// Whether the game is held: by the player's pause, the question whether to leave, or the revive
// offer. The pause menu and the revive offer write it; whatever plays reads it.
#include "platform/SharedStatics.h"

namespace swarm {

struct Pause {
    static inline bool GameIsPaused = false;
};
SWARM_SHARED_LASTING(Pause, GameIsPaused);

}  // namespace swarm
