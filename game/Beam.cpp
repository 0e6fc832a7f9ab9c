// The beam: a resting finger on a full charge dims the light and fires a sweep of kills.
#include "game/Beam.h"

#include "game/Starter.h"
#include "scenes/Ui.h"

namespace swarm {

// The hold that starts a charge, with the "Touch 'n' Hold" hint, plugs in here.
void Starter::chargeBeam() {}

// Lifting the finger plugs in here.
void Starter::releaseBeam() {}

// ---- In the game scene ----

namespace {
// The charge bar sits under the score.
constexpr Vec2 kChargeBarOffset{0, -200};
constexpr Vec2 kChargeBarSize{760, 34};
}  // namespace

void bindBeam(Scene& scene, Starter& starter) {
    GameObject& bar = ui::widget(scene, "LoaderBar", nullptr, ui::kTop, kChargeBarOffset, kChargeBarSize);
    auto& charge = bar.add<Slider>();
    charge.minValue = 0;
    charge.maxValue = 80;
    charge.fill = ui::kBeamBlue;
    starter.LoaderBar = &charge;

    auto& effect = scene.create("DestructionEffect").add<ParticleEmitter>();
    effect.playOnCreate = false;
    starter.DestructionEffect = &effect;
    starter.destoryWaveClip = {"destroyWave"};
    starter.prebeam = {"prebeam"};
}

}  // namespace swarm
