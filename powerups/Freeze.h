#pragma once
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

// The freeze power-up. While it acts, sleepers stay asleep.
class frozenScript : public BehaviourOf<frozenScript> {
public:
    static inline bool frozenActive = false;

    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}
};
SWARM_SHARED_STATIC(frozenScript, frozenActive);

}  // namespace swarm
