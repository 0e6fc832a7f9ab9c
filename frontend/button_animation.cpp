/*
 * Plays the press animation on its own object; without an AnimationPlayer there, a touch does
 * nothing.
 */
#include "frontend/button_animation.h"

namespace swarm {

void button_animation::button_touch() {
    if (AnimationPlayer* player = object().get<AnimationPlayer>()) player->play("PlayButton");
}

}  // namespace swarm
