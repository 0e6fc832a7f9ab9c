#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The play button's press animation, on the button's own animation player.
class ButtonPress : public BehaviourOf<ButtonPress> {
public:
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}

    void button_touch();
};

// Gives `button` the press animation: its "PlayButton" clip plays as the button's action runs.
void animatePresses(GameObject& button);

}  // namespace swarm
