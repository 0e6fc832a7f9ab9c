#include "frontend/ShowWith.h"

namespace swarm {

void ShowWith::onFrame() {
    if (!leader || !follower) return;
    const bool shown = leader->activeSelf();
    if (follower->activeSelf() != shown) follower->setActive(shown);
}

}  // namespace swarm
