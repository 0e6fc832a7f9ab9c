#include "powerups/PowerUps.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "powerups/Bubble.h"

namespace swarm {

namespace powerups {

namespace {
std::vector<Kind>& registry() {
    static std::vector<Kind> all;
    return all;
}
}  // namespace

const std::vector<Kind>& kinds() { return registry(); }

Registration::Registration(Kind kind) {
    std::vector<Kind>& all = registry();
    for (const Kind& other : all)
        if (std::string_view(other.name) == kind.name || other.place == kind.place ||
            (kind.choice != 0 && other.choice == kind.choice))
            throw std::logic_error(std::string("power-up ") + kind.name + " clashes with " + other.name);
    const auto at = std::upper_bound(all.begin(), all.end(), kind.place,
                                     [](int place, const Kind& k) { return place < k.place; });
    all.insert(at, kind);
}

}  // namespace powerups

BuiltPowerUps buildPowerUps(Scene& scene, const ObjectRef& bonus, const Ref<ParticleEmitter>& leftClouds,
                            const Ref<ParticleEmitter>& rightClouds) {
    BuiltPowerUps built;
    const powerups::SceneParts parts{&buildBubble(scene), bonus, leftClouds, rightClouds};
    built.bubble = parts.bubble;
    for (const powerups::Kind& kind : powerups::kinds()) {
        built.powerUps.push_back({kind.name, kind.choice, &kind.build(scene, parts), kind.replaces});
        built.choices = std::max(built.choices, kind.choice);
    }
    return built;
}

}  // namespace swarm
