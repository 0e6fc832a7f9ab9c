#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Says so while the scores or the settings cannot be kept; empty while they can.
class SaveNotice : public BehaviourOf<SaveNotice> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}

    void onFrame() override;
};

// The notice over everything else in `scene`, `fromFoot` above the foot of the screen: build it
// last.
void buildSaveNotice(Scene& scene, float fromFoot);

}  // namespace swarm
