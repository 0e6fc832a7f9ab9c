#pragma once
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

// The bubble that carries a power-up up the field until a tap pops it.
class bubbleScript : public BehaviourOf<bubbleScript> {
public:
    // From the tap on the bubble until the burst bubble is hidden.
    static inline bool bubblePopped = false;

    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}
};
SWARM_SHARED_STATIC(bubbleScript, bubblePopped);

}  // namespace swarm
