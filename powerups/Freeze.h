#pragma once

namespace swarm {

// The freeze power-up. While it acts, sleepers stay asleep.
class frozenScript {
public:
    static inline bool frozenActive = false;
};

}  // namespace swarm
