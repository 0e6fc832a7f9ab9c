#pragma once
#include "scenes/Engine.h"

namespace swarm {

// A shower of gold over a bonus message: while the message shows fully opaque the gold floats
// out, and 0.4 s after its last opaque frame it falls; once the message has faded or is switched
// off, no more comes.
class GoldShower : public BehaviourOf<GoldShower> {
public:
    Ref<ParticleEmitter> gold;
    ObjectRef bonus;  // carries the text label whose alpha is watched

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) { v("gold", s.gold); v("bonus", s.bonus); }

    void onFrame() override;

private:
    Routine wait();
    void placeBehindMessage();

    RoutineHandle waiting;
    double fallAt = 0;  // game time at which the gold starts to fall
};

// The gold over the bonus message.
void buildGoldShower(Scene& scene, const ObjectRef& bonus);

}  // namespace swarm
