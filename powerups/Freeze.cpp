// The freeze power-up.
#include "powerups/Freeze.h"

#include "powerups/PowerUps.h"
#include "rules/PowerUpFlags.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
constexpr float kFreezeCloudSpeed = 5;
constexpr float kFreezeCloudSize = 7;
constexpr double kBeforeFreeze = 0.5;
constexpr double kFreezeSeconds = 4;
}  // namespace

// The snow and the crystal appear at once, while the flag, the sound and the clouds come half a
// second later from ReleaseSmoke(). The side emitters are the ones every power-up is handed in
// SceneParts, so their look is set again at each release.
void FreezePowerUp::release() {
    drop();
    if (snowfall) snowfall->setActive(true);
    if (crystal) crystal->setActive(true);
    for (ParticleEmitter* side : {leftSmoke.get(), rightSmoke.get()})
        powerups::styleClouds(side, color, kFreezeCloudSpeed, kFreezeCloudSize);
    startRoutine(ReleaseSmoke());
}

// Counted from the release, frozenActive is up from 0.5 s to 4.5 s, and the loop and the clouds
// run for the same 4 s.
Routine FreezePowerUp::ReleaseSmoke() {
    co_await Wait{kBeforeFreeze};
    PowerUpFlags::frozenActive = true;
    powerups::playLoop(audioSource.get(), freezing);
    if (leftSmoke) leftSmoke->play();
    if (rightSmoke) rightSmoke->play();
    co_await Wait{kFreezeSeconds};
    if (AudioSource* source = audioSource.get()) source->stop();
    if (leftSmoke) leftSmoke->stop();
    if (rightSmoke) rightSmoke->stop();
    // This comes before returnToRest(), which switches off the object this routine runs on. The
    // snow and crystal steps after it still run because no wait stands between them and the end.
    PowerUpFlags::frozenActive = false;
    if (!returnToRest()) co_return;
    if (snowfall) {
        snowfall->setActive(false);
        // The next freeze's snow starts afresh, not with these flakes.
        if (ParticleEmitter* snow = snowfall->get<ParticleEmitter>()) snow->clear();
    }
    if (crystal) crystal->setActive(false);
}

void FrostOnSleepers::onEnable() {
    // Until this frame's pass places them, the pieces would show where the last sleepers were.
    for (const ObjectRef& piece : frost)
        if (piece) piece->setActive(false);
}

// Pieces are dealt out afresh each frame in the order of the tag search, so a piece belongs to a
// slot and not to a spider. With three pieces and five sleepers, slots 0 to 2 are reused and two
// are made; if four sleep in the next frame, slot 4 is switched off.
void FrostOnSleepers::onFrame() {
    std::size_t used = 0;
    for (GameObject* found : scene().findWithTag("spider")) {
        const Spider* s = found->get<Spider>();
        if (!s || s->IsDestroy || !s->isSleep) continue;
        // Reached only when every piece is taken, so the list grows to the largest number of
        // sleepers met in one frame, and frost[used] below exists in either case.
        if (used == frost.size()) {
            GameObject& piece = scene().create("frost", &object());
            piece.setLocalScale({scale, scale, 1});
            auto& look = piece.add<SpriteRenderer>();
            look.sprite = picture;
            look.sortingOrder = sortingOrder;
            look.color = tint;
            frost.emplace_back(&piece);
        }
        if (GameObject* piece = frost[used++].get()) {
            piece->setActive(true);
            const Vec3 at = found->position();
            piece->setPosition({at.x, at.y, 0});
        }
    }
    for (std::size_t i = used; i < frost.size(); ++i)
        if (GameObject* piece = frost[i].get(); piece && piece->activeSelf()) piece->setActive(false);
}

// ---- In the game scene ----

namespace {
const Color kIcyClouds{0.8f, 0.93f, 1.0f, 0.4f};
constexpr int kSnowOrder = 25;
constexpr int kFrostOrder = 22;
// The picture is two world units wide; a spider is about one.
constexpr float kFrostScale = 0.45f;
// See-through, so the sleeper's face shows under the ice.
const Color kFrostTint{1, 1, 1, 0.75f};

GameObject& buildSnowfall(Scene& scene) {
    GameObject& o = scene.create("snowfall");
    // Flakes appear all over the field at once, drifting down and fading.
    o.setPosition({0, -0.4f, 0});
    auto& snow = o.add<ParticleEmitter>();
    snow.sprite = "sprites/particle_snow.svg";
    snow.shapeBox = {7, 11.6f};
    snow.direction = 265;
    snow.spread = 30;
    snow.startSpeed = 0.9f;
    snow.startSpeedSpread = 0.4f;
    snow.startSize = 0.22f;
    snow.startSizeSpread = 0.45f;
    snow.lifetime = 2.6f;
    snow.lifetimeSpread = 0.3f;
    snow.emissionRate = 45;
    snow.spin = 90;
    snow.fadeIn = 0.2f;
    snow.fadeOut = 0.35f;
    // The freeze only switches this object on and off and never calls play(), so the emitter has
    // to start by itself.
    snow.playOnCreate = true;
    snow.sortingOrder = kSnowOrder;
    o.setActive(false);
    return o;
}

GameObject& buildCrystal(Scene& scene) {
    GameObject& o = scene.create("crystal");
    auto& frost = o.add<FrostOnSleepers>();
    frost.picture = "sprites/ice_crystal.svg";
    frost.scale = kFrostScale;
    frost.sortingOrder = kFrostOrder;
    frost.tint = kFrostTint;
    o.setActive(false);
    return o;
}

}  // namespace

GameObject& buildFreeze(Scene& scene, const powerups::SceneParts& parts) {
    GameObject& o = powerups::buildPowerUpObject(scene, "frozen", "sprites/powerup_frozen.svg");
    auto& freeze = o.add<FreezePowerUp>();
    freeze.bubble = parts.bubble;
    freeze.frozen = &o;
    freeze.leftSmoke = parts.leftClouds;
    freeze.rightSmoke = parts.rightClouds;
    // The snow and the crystal are objects of their own, not parts of the power-up, so switching
    // the power-up off does not hide them and ReleaseSmoke() does it by hand.
    freeze.snowfall = &buildSnowfall(scene);
    freeze.crystal = &buildCrystal(scene);
    freeze.frozenBody = o.get<RigidBody>();
    freeze.color = kIcyClouds;
    freeze.freezing = {"freezing"};
    freeze.audioSource = o.get<AudioSource>();
    return o;
}

SWARM_POWER_UP(frozen, 3, 2, buildFreeze);

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm freezing() {
    constexpr double kLength = 2.0;
    Pcm out = periodicNoise(51, kLength);
    OnePoleHighPass frost(6000, kRate);
    processLoop(out, [&](float x, std::size_t) { return 0.03f * frost.process(x); });
    Rng rng(52);
    for (int note : {96, 100, 103, 107, 110, 112}) {  // a high C major seventh glitter
        const double hz = snapToLoop(midiToHz(note), kLength);
        // A whole number of cycles, 3 to 9, fits the loop, so the tremolo meets itself at the
        // seam: 5 cycles in 2 s make 2.5 Hz.
        const double tremolo = std::round(rng.range(3.0, 9.0)) / kLength;
        const double offset = rng.uniform();
        mixInto(out, renderMono(kLength, kRate, [&](double t) {
                    return sineCycle(hz * t) * (0.5 + 0.5 * sineCycle(tremolo * t + offset));
                }), 0.0, 0.05f);
    }
    for (int i = 0; i < 36; ++i) {  // ice cracking: tiny clicks ringing at a high pitch
        constexpr double kQ = 10.0;
        StateVariableFilter ring(rng.range(2500, 7000), kQ, kRate);
        Rng grain(rng.nextU64());
        const Pcm crack = renderMono(0.04, kRate, [&](double t) {
            return ring.process(t < 0.0008 ? grain.bipolar() : 0.0f).band / kQ * expDecay(t, 0.035);
        });
        // The place and the gain are drawn in separate statements because C++ does not fix the
        // order in which call arguments are evaluated, and the random sequence depends on that
        // order.
        const std::size_t at = randomFrame(rng, out);
        const auto gain = static_cast<float>(rng.range(0.5, 2.0));
        mixWrapped(out, crack, at, gain);
    }
    return out;
}

}  // namespace

SWARM_SOUND("freezing", freezing, SoundKind::Loop, 2.0);

}  // namespace swarm
