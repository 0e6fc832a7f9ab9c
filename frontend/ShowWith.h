#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Shows `follower` exactly while `leader` shows, so a button can share another one's rules.
class ShowWith : public BehaviourOf<ShowWith> {
public:
    ObjectRef leader;
    ObjectRef follower;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("leader", s.leader); v("follower", s.follower);
    }

    void onFrame() override;
};

}  // namespace swarm
