#pragma once
#include "game/Platform.h"

namespace swarm {

// The play button's press animation, on the button's own animation player.
class button_animation : public BehaviourOf<button_animation> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}

    void button_touch();
};

}  // namespace swarm
