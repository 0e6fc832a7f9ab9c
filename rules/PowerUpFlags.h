#pragma once
// What the power-ups raise for the rest of the game to see: the spiders and the sleep wave read
// these, the power-ups that own them write them.
#include "platform/SharedStatics.h"

namespace swarm {

struct PowerUpFlags {
    // The freeze acts: sleepers stay asleep (written by the freeze).
    static inline bool frozenActive = false;
    // The injection acts: old spiders infect nobody (written by the injection).
    static inline bool cure = false;
    // From the tap on the bubble until the burst bubble is hidden (written by the bubble).
    static inline bool bubblePopped = false;
};
SWARM_SHARED_STATIC(PowerUpFlags, frozenActive);
SWARM_SHARED_STATIC(PowerUpFlags, cure);
SWARM_SHARED_STATIC(PowerUpFlags, bubblePopped);

}  // namespace swarm
