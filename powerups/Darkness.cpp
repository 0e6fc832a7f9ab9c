// The darkness power-up.
#include "powerups/Darkness.h"

#include "powerups/PowerUps.h"

#include "presentation/BonusMessage.h"
#include "rules/Round.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

namespace {
const std::string kDarknessText = "AwZm! +30";
constexpr float kDarknessPoints = 30;
constexpr float kDarknessCloudSize = 5;
constexpr float kDarknessCloudSpeed = 3;
constexpr double kBonusSeconds = 1.6;
constexpr double kCloudSeconds = 10;
}  // namespace

void DarknessPowerUp::release() {
    const Color opaque{color1.r, color1.g, color1.b, 1};
    for (ParticleEmitter* side : {LeftSmoke.get(), RightSmoke.get()})
        powerups::styleClouds(side, opaque, kDarknessCloudSpeed, kDarknessCloudSize);
    if (AudioSource* source = audioSource.get()) source->playOneShot(bonusSound);
    showBonusMessage(bonus, kDarknessText);
    Round::addScore(kDarknessPoints);
    drop();
    startRoutine(ReleaseSmoke());
}

Routine DarknessPowerUp::ReleaseSmoke() {
    co_await Wait{kBonusSeconds};
    if (bonus) bonus->setActive(false);
    if (LeftSmoke) LeftSmoke->play();
    if (RightSmoke) RightSmoke->play();
    if (AudioSource* source = audioSource.get()) source->playOneShot(darksound);
    co_await Wait{kCloudSeconds};
    if (LeftSmoke) LeftSmoke->stop();
    if (RightSmoke) RightSmoke->stop();
    returnToRest();
}

// ---- In the game scene ----

namespace {
const Color kNightClouds{0.09f, 0.08f, 0.17f, 1};
}  // namespace

GameObject& buildDarkness(Scene& scene, const powerups::SceneParts& parts) {
    GameObject& o = powerups::buildPowerUpObject(scene, "dark", "sprites/powerup_dark.svg");
    auto& darkness = o.add<DarknessPowerUp>();
    darkness.bubble = parts.bubble;
    darkness.smoke = &o;
    darkness.bonus = parts.bonus;
    darkness.smokeBody = o.get<RigidBody>();
    darkness.LeftSmoke = parts.leftClouds;
    darkness.RightSmoke = parts.rightClouds;
    darkness.color1 = kNightClouds;
    darkness.darksound = {"darkSound"};
    darkness.bonusSound = {"bonus"};
    darkness.audioSource = o.get<AudioSource>();
    return o;
}

SWARM_POWER_UP(dark, 2, 3, buildDarkness);

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm darkSound() {
    constexpr double kLength = 2.0;
    Pcm out = silence(kLength, kRate);
    mixInto(out, chirp(95, 42, 0.25, 1.0), 0.0, 0.9f);
    mixInto(out, noiseBurst(41, 600, 150, 0.2, 0.8, 0.3), 0.0, 0.5f);
    auto swell = [](double t) { return t < 0.5 ? 0.5 - 0.5 * std::cos(kPi * t / 0.5) : 1.0 - 0.5 * (t - 0.5) / 1.5; };
    {
        // Detuned low saws behind a filter that opens with the swell.
        Oscillator a(kRate), b(kRate), c(kRate);
        StateVariableFilter filter(180, 1.5, kRate);
        mixInto(out, renderMono(kLength, kRate, [&](double t) {
                    const double level = swell(t);
                    filter.set(180 + 1000 * level, 1.5);
                    return filter.process(a.saw(55.0) + b.saw(82.6) + 0.7f * c.saw(110.7)).low * level;
                }), 0.0, 0.35f);
    }
    for (double hz : {440.0, 444.0, 659.3, 662.0}) {  // close pairs beat slowly: an uneasy shimmer
        mixInto(out, renderMono(kLength, kRate, [&](double t) {
                    return sineCycle(hz * t) * std::clamp((t - 0.3) / 0.9, 0.0, 1.0);
                }), 0.0, 0.05f);
    }
    {
        Rng rng(42);
        StateVariableFilter wind(500, 4.0, kRate);
        mixInto(out, renderMono(kLength, kRate, [&](double t) {
                    wind.set(450 + 250 * sineCycle(0.6 * t) + 120 * sineCycle(1.7 * t + 0.3), 4.0);
                    return wind.process(rng.bipolar()).band * 0.25 * std::min(1.0, swell(t) * 1.5);
                }), 0.0, 0.6f);
    }
    fadeOut(out, 0.5);
    return out;
}

}  // namespace

SWARM_SOUND("darkSound", darkSound, SoundKind::Effect, 2.0);

}  // namespace swarm
