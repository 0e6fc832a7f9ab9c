// The ambient light over the play field.
#include "presentation/AmbientLight.h"

namespace swarm {

// ---- In the game scene ----

namespace {
// The light hovers around this height, above the field.
constexpr Vec3 kLightPosition{0, 6.14f, 0};
}  // namespace

void buildAmbientLight(Scene& scene) {
    GameObject& light = scene.create("Light");
    light.setPosition(kLightPosition);
    auto& glow = light.add<Light2D>();
    glow.color = Color::white();
    glow.intensity = 1;
    glow.outerRadius = 60;
}

}  // namespace swarm
