// The blade: out at a streak of 16, dragged by the finger, killing what it touches.
#include "spiders/Blade.h"

#include "game/Starter.h"
#include "scenes/Ui.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

// ---- In the game scene ----

namespace {
constexpr float kBladeRadius = 0.45f;
constexpr int kBladeOrder = 1;
}  // namespace

void bindBlade(Scene& scene, Starter& starter) {
    GameObject& blade = scene.create("dragPiece");
    blade.add<CircleCollider>().radius = kBladeRadius;
    auto& body = blade.add<RigidBody>();
    body.type = RigidBody::Type::Dynamic;
    body.gravityScale = 0;
    body.constraints = FreezeRotation;

    GameObject& rotation = scene.create("rotationPiece", &blade);
    auto& spin = rotation.add<AnimationPlayer>();
    spin.addClip(ui::clip("spin", 0.4f, true, {{"", AnimatedProperty::Rotation, {{0, 0}, {0.4f, -360}}}}));
    spin.setDefaultClip("spin");
    spin.playDefaultOnCreate = true;
    auto& picture = rotation.add<SpriteRenderer>();
    picture.sprite = "sprites/blade.svg";
    picture.sortingOrder = kBladeOrder;
    blade.setActive(false);

    starter.dragPiece = &blade;
    starter.dragBody = &body;
    starter.rotationPiece = &rotation;
    starter.bladeImg = &picture;
}

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm drag() {
    constexpr double kLength = 1.0;
    constexpr double kBladePasses = 14.0;  // per second, a whole number per loop
    Pcm out = periodicNoise(81, kLength);
    StateVariableFilter air(1500, 1.5, kRate), body(700, 0.8, kRate);
    processLoop(out, [&](float x, std::size_t i) {
        const double t = static_cast<double>(i) / kRate;
        const double pass = 0.5 + 0.5 * sineCycle(kBladePasses * t);
        const float whoosh = air.process(x).band * static_cast<float>(0.15 + 0.85 * pass * pass);
        const float motor = sineCycle(196.0 * t) * 0.5f + sineCycle(392.0 * t) * 0.3f + sineCycle(588.0 * t) * 0.15f;
        return whoosh + 0.3f * body.process(motor).low * static_cast<float>(0.75 + 0.25 * pass);
    });
    return out;
}

}  // namespace

SWARM_SOUND("drag", drag, SoundKind::Loop, 1.0);

}  // namespace swarm
