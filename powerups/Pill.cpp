// The adrenaline pill.
#include "powerups/Pill.h"

#include <string>

#include "powerups/PowerUps.h"
#include "presentation/BonusMessage.h"
#include "rules/Round.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
// The text names the same amount as kPillPoints, so the two change together.
const std::string kPillText = "Nice! +20";
constexpr float kPillPoints = 20;
constexpr double kBeforeDose = 0.45;
constexpr double kAfterDose = 2;
// Shorter than any frame: the next spider is dosed in the next frame.
constexpr double kOneFrame = 0.0001;
}  // namespace

// The points are paid at the release, whether or not a spider is left to dose.
void PillPowerUp::release() {
    if (AudioSource* source = audioSource.get()) source->playOneShot(bonusSound);
    showBonusMessage(bonus, kPillText);
    Round::addScore(kPillPoints);
    drop();
    startRoutine(adrenaline());
}

Routine PillPowerUp::adrenaline() {
    co_await Wait{kBeforeDose};
    if (bonus) bonus->setActive(false);
    powerups::playLoop(audioSource.get(), pillsound);
    // Taken now, not at the release: spiders born meanwhile are dosed too.
    spiders = powerups::snapshotLiveSpiders(scene());
    // One spider is dosed per frame, so thirty take about half a second at 60 frames a second, and
    // the loop sounds that long. A dead entry is passed over without a wait. The loop holds its
    // place in the list across waits, so nothing may change spiders until it ends.
    for (const ObjectRef& entry : spiders) {
        Spider* s = powerups::stillLive(entry);
        if (!s) continue;
        s->takenPill = true;
        co_await Wait{kOneFrame};
    }
    if (AudioSource* source = audioSource.get()) source->stop();
    co_await Wait{kAfterDose};
    returnToRest();
}

// ---- In the game scene ----

GameObject& buildPill(Scene& scene, const powerups::SceneParts& parts) {
    GameObject& o = powerups::buildPowerUpObject(scene, "pill", "sprites/powerup_pill.svg");
    auto& pill = o.add<PillPowerUp>();
    pill.bubble = parts.bubble;
    pill.pill = &o;
    pill.pillBody = o.get<RigidBody>();
    pill.pillsound = {"pill"};
    pill.audioSource = o.get<AudioSource>();
    pill.bonus = parts.bonus;
    pill.bonusSound = {"bonusPill"};
    return o;
}

SWARM_POWER_UP(pill, 6, 5, buildPill);

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm bonusPill() {
    Pcm out;
    {
        Oscillator osc(kRate);
        ExpGlide pitch(700, 2800, 0.16, kRate);
        // Each call of pitch.next() moves the glide one step, so this relies on being called once
        // per sample, in order.
        out = renderMono(0.3, kRate, [&](double t) {
            return osc.triangle(pitch.next()) * expDecay(t, 0.3) * onset(t, 0.004);
        });
    }
    Rng rng(61);
    for (int i = 0; i < 10; ++i) {
        const double hz = rng.range(2200, 5000);
        const double ring = rng.range(0.08, 0.12);
        const double at = rng.range(0.04, 0.38);
        mixInto(out, bell(hz, ring, 0.8, 3.5), at, 0.25f);
    }
    // MIDI note 100 is about 2637 Hz, near the glide's top of 2800, and the bell enters at 0.16 s,
    // just as the glide arrives there.
    mixInto(out, bell(midiToHz(100), 0.32, 1.2, 3.5), 0.16, 0.5f);
    // 0.55 s is also the length registered below for this sound.
    cutTo(out, 0.55, 0.06);
    return out;
}

Pcm pill() {
    constexpr double kLength = 2.0;
    Rng rng(71);
    // Fizz: dense random ticks rung through a bright band-pass, like carbonation.
    Pcm out = renderMono(kLength, kRate, [&](double) { return rng.uniform() < 0.03 ? 0.3f * rng.bipolar() : 0.0f; });
    StateVariableFilter fizz(6000, 0.9, kRate);
    processLoop(out, [&](float x, std::size_t) { return fizz.process(x).band; });
    for (int i = 0; i < 28; ++i) {
        // Each bubble sweeps up to 1.7 times its first pitch, so one that starts at 1000 Hz ends
        // at 1700 Hz.
        const double hz = rng.range(500, 1300);
        const double ring = rng.range(0.04, 0.08);
        const std::size_t at = randomFrame(rng, out);
        const auto gain = static_cast<float>(rng.range(0.3, 0.7));
        mixWrapped(out, chirp(hz, hz * 1.7, 0.03, ring), at, gain);
    }
    return out;
}

}  // namespace

SWARM_SOUND("bonusPill", bonusPill, SoundKind::Effect, 0.55);
SWARM_SOUND("pill", pill, SoundKind::Loop, 2.0);

}  // namespace swarm
