// The beam: a resting finger on a full charge dims the light and fires a sweep of kills.
#include "game/Beam.h"

#include "game/Starter.h"
#include "scenes/Ui.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

// The hold that starts a charge, with the "Touch 'n' Hold" hint, plugs in here.
void Starter::chargeBeam() {}

// Lifting the finger plugs in here.
void Starter::releaseBeam() {}

// ---- In the game scene ----

namespace {
// The charge bar sits under the score; it ends at the full charge, the controller's GrantTotalPoint.
constexpr Vec2 kChargeBarOffset{0, -200};
constexpr Vec2 kChargeBarSize{760, 34};
constexpr float kFullCharge = 80;
}  // namespace

void bindBeam(Scene& scene, Starter& starter) {
    GameObject& bar = ui::widget(scene, "LoaderBar", nullptr, ui::kTop, kChargeBarOffset, kChargeBarSize);
    starter.LoaderBar = &ui::slider(bar, kFullCharge, ui::kBeamBlue);

    auto& effect = scene.create("DestructionEffect").add<ParticleEmitter>();
    effect.playOnCreate = false;
    starter.DestructionEffect = &effect;
    starter.destoryWaveClip = {"destroyWave"};
    starter.prebeam = {"prebeam"};
}

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm destroyWave() {
    constexpr double kLength = 2.0;
    Pcm out = silence(kLength, kRate);
    {
        Oscillator osc(kRate);
        ExpGlide pitch(110, 38, 0.35, kRate);
        Pcm boom = renderMono(1.4, kRate, [&](double t) {
            return osc.sine(pitch.next()) * expDecay(t, 1.3) * onset(t, 0.004);
        });
        softClip(boom, 1.8f);  // a little saturation makes the boom feel heavier on small speakers
        mixInto(out, boom, 0.0, 0.9f);
    }
    mixInto(out, noiseBurst(21, 2500, 400, 0.05, 0.7, 0.12), 0.0, 0.5f);
    {
        // The wave rolling outwards: noise through a band sweeping from a hiss down to a rumble.
        Rng rng(22);
        StateVariableFilter band(6000, 2.0, kRate);
        ExpGlide centre(6000, 250, 1.5, kRate);
        Pcm whoosh = renderMono(kLength, kRate, [&](double t) {
            band.set(centre.next(), 2.0);
            return band.process(rng.bipolar()).band * std::min(1.0, t / 0.04) * expDecay(t, 1.9);
        });
        mixInto(out, whoosh, 0.0, 0.7f);
    }
    // Shimmer on an A major chord: the victory colour against the game's A minor.
    const std::array<double, 4> chord = {midiToHz(93), midiToHz(97), midiToHz(100), midiToHz(105)};
    Rng rng(23);
    for (double hz : chord) {
        const double tremolo = rng.range(6.0, 10.0);
        mixInto(out, renderMono(1.8, kRate, [&](double t) {
                    return sineCycle(hz * t) * (0.6 + 0.4 * sineCycle(tremolo * t)) * std::min(1.0, t / 0.25) *
                           expDecay(t, 1.6);
                }), 0.1, 0.16f);
    }
    for (int i = 0; i < 14; ++i) {
        const double hz = chord[rng.nextU64() % chord.size()];
        const double at = rng.range(0.12, 1.3);
        mixInto(out, bell(hz, 0.3, 0.6, 3.5), at, 0.14f);
    }
    cutTo(out, kLength, 0.25);
    return out;
}

Pcm prebeam() {
    constexpr double kLength = 0.8;
    Oscillator saw(kRate), fifth(kRate), hum(kRate);
    StateVariableFilter tone(330, 2.0, kRate);
    ExpGlide pitch(110, 880, kLength, kRate);
    double tremoloPhase = 0.0;
    Pcm out = renderMono(kLength, kRate, [&](double t) {
        const double u = t / kLength;
        const double hz = pitch.next();
        tone.set(3.0 * hz, 2.0);
        tremoloPhase += (6.0 + 24.0 * u * u) / kRate;  // the flutter quickens as the charge builds
        const double tremolo = 1.0 - 0.35 * (0.5 + 0.5 * sineCycle(tremoloPhase));
        const float voice = tone.process(saw.saw(hz) + 0.6f * fifth.pulse(1.5 * hz, 0.3)).low;
        return (voice * tremolo + 0.6 * hum.sine(55.0 + 55.0 * u)) * (0.25 + 0.75 * u * u);
    });
    fadeIn(out, 0.02);
    fadeOut(out, 0.03);
    return out;
}

}  // namespace

SWARM_SOUND("destroyWave", destroyWave, SoundKind::Effect, 2.0);
SWARM_SOUND("prebeam", prebeam, SoundKind::Effect, 0.8);

}  // namespace swarm
