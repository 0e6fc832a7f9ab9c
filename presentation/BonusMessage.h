#pragma once
// The bonus message: the label that announces streaks and power-ups' points, under its gold.
#include <string>

#include "scenes/Engine.h"

namespace swarm {

// Shows `text` on the bonus label; switching it off and on again replays its pop even when it
// already shows another message.
void showBonusMessage(const ObjectRef& bonus, const std::string& text);

}  // namespace swarm
