#pragma once

namespace swarm {

// The pause toggle. The revive offer holds the game through the same flag.
class PauseMenu {
public:
    static inline bool GameIsPaused = false;
};

}  // namespace swarm
