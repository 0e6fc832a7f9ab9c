// The sleep wave at every spawn tick: the previous sleepers wake and about a third of the field
// falls asleep.
#include <cmath>

#include "game/Starter.h"
#include "rules/PowerUpFlags.h"
#include "spiders/Spider.h"

namespace swarm {

void Starter::Sleep() {
    // The freeze keeps every sleeper asleep, so the list grows until it ends.
    if (!PowerUpFlags::frozenActive) {
        for (const Ref<Spider>& sleeper : SleepList) {
            Spider* s = sleeper.get();
            if (!s || s->isSmoked) continue;
            // The hint hand points at a sleeper; waking it would move the hint's target.
            if (tutorial.handShown()) continue;
            s->isSleep = false;
            s->SleepSpider();
        }
        SleepList.clear();
    }

    // Held in single precision on purpose: 50 entries give 16 picks, not 15.
    const float share = static_cast<float>(spiders.size()) * 0.3f;
    const int picks = static_cast<int>(std::ceil(share));
    // The last entry is never picked; with a single entry the pick is index 0.
    const int lastPickable = static_cast<int>(spiders.size()) - 2;
    for (int i = 0; i < picks; ++i) {
        const ObjectRef& picked = spiders[static_cast<std::size_t>(random().range(0, lastPickable))];
        Spider* s = picked ? picked->get<Spider>() : nullptr;
        if (!s || s->isSmoked) continue;
        const bool radiating = s->radiation && s->radiation->isPlaying();
        if (radiating && s->tooOld) continue;
        s->isSleep = true;
        s->SleepSpider();
        SleepList.emplace_back(s);
        tutorial.showTouchHint(*s);  // on the first game, for the first sleeper
    }
}

}  // namespace swarm
