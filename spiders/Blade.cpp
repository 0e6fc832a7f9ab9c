// The blade: out at a streak of 16, dragged by the finger, killing what it touches.
#include "spiders/Blade.h"

#include "game/Starter.h"
#include "scenes/Ui.h"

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

}  // namespace swarm
