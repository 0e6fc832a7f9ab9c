// The first-play hints: a hand and a short text that show each gesture once, on the first games.
#include "game/Tutorial.h"

#include <string>

#include "game/EndOfGame.h"
#include "game/TouchKills.h"
#include "rules/Pause.h"
#include "rules/Round.h"
#include "scenes/Ui.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
const std::string kLaunchedKey = "HasLaunched";
const std::string kBeamHint = "Touch 'n' Hold";
const std::string kSlideHint = "Slide";
constexpr double kHintSeconds = 5;
constexpr Vec3 kFieldCentre{0, 0, 0};
}  // namespace

void Tutorial::arm() {
    if (engine().prefs().getInt(kLaunchedKey, 0) != 0) return;
    firstTime = true;
    firstTimeTouch = true;
    firstTimeBeam = true;
    firstTimeDrag = true;
}

// Frame step 4: the completion check, or the "Slide" hint once the blade is out.
void Tutorial::showFirstPlayHints() {
    if (!firstTime) return;
    if (!firstTimeTouch && !firstTimeBeam && !firstTimeDrag) {
        firstTime = false;
        // Kept at once: a crash or a killed game must not bring the whole tutorial back.
        Prefs& prefs = engine().prefs();
        prefs.setInt(kLaunchedKey, 1);
        prefs.save();
        return;
    }
    if (!firstTimeDrag || handShown() || !touch().bladeOut()) return;
    showHintText(kSlideHint);
    Round::handActive = true;
    placeHand(kFieldCentre);
    playOnHand("touchSlide");
    firstTimeDrag = false;
    startRoutine(disableInitialTouch());
}

// In the sleep wave, for the first spider it really puts to sleep: not an old one it only picked.
void Tutorial::showTouchHint(const Spider& sleeper) {
    if (!firstTime || !firstTimeTouch || !sleeper.isSleep || sleeper.tooOld || sleeper.IsDestroy) return;
    showHintText();
    Round::handActive = true;
    playOnHand("touch");
    placeHand(sleeper.object().position());
    if (AnimationPlayer* clips = hand ? hand->get<AnimationPlayer>() : nullptr) clips->queue("toucheffect");
    firstTimeTouch = false;
    startRoutine(disableInitialTouch());
}

// Before the beam's hold test, once the charge is full; it waits for any other hint to go.
void Tutorial::showBeamHint() {
    if (!firstTime || !firstTimeBeam || handShown()) return;
    showHintText(kBeamHint);
    Round::handActive = true;
    placeHand(kFieldCentre);
    playOnHand("touchHold");
    firstTimeBeam = false;
    startRoutine(disableInitialTouch());
}

// Each frame, before a pause holds it: a hint belongs to play. Under a panel that holds the game or under the end screen
// it is not drawn, though it stays up and its time runs with the game's.
void Tutorial::keepHintsInPlay() {
    const bool inPlay = !end().over() && !Pause::GameIsPaused;
    if (Label* line = TutText ? TutText->get<Label>() : nullptr; line && line->enabled() != inPlay)
        line->setEnabled(inPlay);
    if (!hand) return;
    for (GameObject* part : hand->children())
        if (SpriteRenderer* look = part->get<SpriteRenderer>(); look && look->enabled() != inPlay) look->setEnabled(inPlay);
}

// With the text the scene gave it.
void Tutorial::showHintText() {
    if (TutText) TutText->setActive(true);
}

void Tutorial::showHintText(const std::string& text) {
    if (Label* label = TutText ? TutText->get<Label>() : nullptr) label->text = text;
    showHintText();
}

void Tutorial::placeHand(Vec3 at) {
    if (!hand) return;
    hand->setPosition(at);
    hand->setActive(true);
}

void Tutorial::playOnHand(const std::string& clip) {
    if (AnimationPlayer* clips = hand ? hand->get<AnimationPlayer>() : nullptr) clips->play(clip);
}

Routine Tutorial::disableInitialTouch() {
    co_await Wait{kHintSeconds};
    Round::handActive = false;
    if (hand) hand->setActive(false);
    if (TutText) TutText->setActive(false);
}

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
    art.emissive = true;  // the field's light, dimmed or red, must not hide the gesture
    GameObject& ringObject = scene.create("Ring", &hand);
    auto& ringArt = ringObject.add<SpriteRenderer>();
    ringArt.sprite = "sprites/touch_ring.svg";
    ringArt.sortingOrder = sortingOrder;
    ringArt.color.a = 0;
    ringArt.emissive = true;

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

void bindTutorial(Scene& scene, Tutorial& tutorial) {
    GameObject& hint = ui::widget(scene, "TutText", nullptr, ui::kCentre, {0, -520}, {1000, 140});
    ui::label(hint, "Tap the sleeping spiders!", 72);
    hint.setActive(false);
    tutorial.TutText = &hint;
    // The hand points at spiders, so it lives on the field rather than on the canvas.
    tutorial.hand = &buildHand(scene, kHandOrder);
}

}  // namespace swarm
