#pragma once
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

// The curing injection. While it acts, old spiders infect nobody.
class injectionScript : public BehaviourOf<injectionScript> {
public:
    static inline bool cure = false;

    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}
};
SWARM_SHARED_STATIC(injectionScript, cure);

}  // namespace swarm
