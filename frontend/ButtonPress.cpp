/*
 * Adds a press animation to a button by wrapping its click action, so a click starts the clip and
 * then runs the earlier action.
 */
#include "frontend/ButtonPress.h"

#include "scenes/Ui.h"

namespace swarm {

void ButtonPress::button_touch() {
    if (AnimationPlayer* player = object().get<AnimationPlayer>()) player->play("PlayButton");
}

void animatePresses(GameObject& button) {
    auto& player = button.add<AnimationPlayer>();
    // A squeeze and a bounce back.
    player.addClip(ui::clip("PlayButton", 0.3f, false,
                            {{"", AnimatedProperty::Scale, {{0, 1}, {0.08f, 0.85f}, {0.2f, 1.08f}, {0.3f, 1}}}}));
    auto& animation = button.add<ButtonPress>();
    Button& press = *button.get<Button>();
    // The earlier action moves into the wrapper; assigning onClick after this call would lose the
    // animation.
    press.onClick = [&animation, action = std::move(press.onClick)] {
        animation.button_touch();
        if (action) action();
    };
}

}  // namespace swarm
