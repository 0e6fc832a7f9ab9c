/*
 * Puts new text on a label while its object is off, then switches the object on.
 */
#include "presentation/BonusMessage.h"

namespace swarm {

void showBonusMessage(const ObjectRef& bonus, const std::string& text) {
    if (!bonus) return;
    if (bonus->activeSelf()) bonus->setActive(false);
    if (Label* label = bonus->get<Label>()) label->text = text;
    bonus->setActive(true);
}

}  // namespace swarm
