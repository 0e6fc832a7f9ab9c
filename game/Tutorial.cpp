// The first-play hints: a hand and a short text that show each gesture once, on the first games.
#include "game/Tutorial.h"

#include "game/Starter.h"
#include "scenes/Ui.h"

namespace swarm {

// The completion check and the "Slide" hint plug in here.
void Starter::showFirstPlayHints() {}

// The "Touch 'n' Hold" hint, shown before the beam's hold test, plugs in here.
void Starter::showBeamHint() {}

// ---- In the game scene ----

namespace {

using ui::clip;

// The hand is drawn over the spiders and the blade.
constexpr int kHandOrder = 20;

// The fingertip sits this far above the picture's centre.
constexpr float kFingertip = 0.64f;
constexpr float kRest = -kFingertip - 0.25f;  // hovering just off the spot
constexpr float kPressed = -kFingertip;

using Keys = std::vector<Keyframe>;

AnimationTrack picture(AnimatedProperty p, Keys keys) { return {"Picture", p, std::move(keys)}; }
AnimationTrack ring(AnimatedProperty p, Keys keys) { return {"Ring", p, std::move(keys)}; }

// The hand, its fingertip at the object's position, with the clips "touch", "toucheffect",
// "touchHold" and "touchSlide". Inactive until a hint shows it.
GameObject& buildHand(Scene& scene, int sortingOrder) {
    GameObject& hand = scene.create("hand");
    GameObject& pictureObject = scene.create("Picture", &hand);
    pictureObject.setLocalPosition({0, kRest, 0});
    auto& art = pictureObject.add<SpriteRenderer>();
    art.sprite = "sprites/hand.svg";
    art.sortingOrder = sortingOrder + 1;
    GameObject& ringObject = scene.create("Ring", &hand);
    auto& ringArt = ringObject.add<SpriteRenderer>();
    ringArt.sprite = "sprites/touch_ring.svg";
    ringArt.sortingOrder = sortingOrder;
    ringArt.color.a = 0;

    auto& player = hand.add<AnimationPlayer>();
    // A tap: down onto the spot and back up.
    player.addClip(clip("touch", 0.5f, false,
                        {picture(AnimatedProperty::PositionY, {{0, kRest}, {0.2f, kPressed}, {0.5f, kRest}}),
                         picture(AnimatedProperty::Scale, {{0, 1}, {0.2f, 0.9f}, {0.5f, 1}})}));
    // Keeps tapping, with a ripple where the finger lands.
    player.addClip(clip("toucheffect", 1.0f, true,
                        {picture(AnimatedProperty::PositionY, {{0, kRest}, {0.2f, kPressed}, {0.45f, kRest}, {1, kRest}}),
                         ring(AnimatedProperty::Scale, {{0, 0.2f}, {0.2f, 0.2f}, {0.8f, 1.1f}}),
                         ring(AnimatedProperty::Alpha, {{0, 0}, {0.2f, 0.9f}, {0.8f, 0}})}));
    // Rests on the spot while the ring pulses: hold to fire.
    player.addClip(clip("touchHold", 1.2f, true,
                        {picture(AnimatedProperty::PositionY, {{0, kPressed}}),
                         picture(AnimatedProperty::Scale, {{0, 0.92f}}),
                         ring(AnimatedProperty::Scale, {{0, 0.4f}, {1.2f, 1.3f}}),
                         ring(AnimatedProperty::Alpha, {{0, 0.9f}, {1.2f, 0}})}));
    // Sweeps side to side across the field: drag the blade.
    player.addClip(clip("touchSlide", 1.6f, true,
                        {picture(AnimatedProperty::PositionY, {{0, kPressed}}),
                         picture(AnimatedProperty::PositionX, {{0, -1.6f}, {0.8f, 1.6f}, {1.6f, -1.6f}}),
                         picture(AnimatedProperty::Rotation, {{0, 12}, {0.8f, -12}, {1.6f, 12}}),
                         ring(AnimatedProperty::Alpha, {{0, 0}})}));
    hand.setActive(false);
    return hand;
}

}  // namespace

void bindTutorial(Scene& scene, Starter& starter) {
    GameObject& hint = ui::widget(scene, "TutText", nullptr, ui::kCentre, {0, -520}, {1000, 140});
    ui::label(hint, "Tap the sleeping spiders!", 72);
    hint.setActive(false);
    starter.TutText = &hint;
    // The hand points at spiders, so it lives on the field rather than on the canvas.
    starter.hand = &buildHand(scene, kHandOrder);
}

}  // namespace swarm
