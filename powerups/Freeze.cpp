// The freeze power-up.
#include "powerups/Freeze.h"

#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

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
        const std::size_t at = randomFrame(rng, out);
        const auto gain = static_cast<float>(rng.range(0.5, 2.0));
        mixWrapped(out, crack, at, gain);
    }
    return out;
}

}  // namespace

SWARM_SOUND("freezing", freezing, SoundKind::Loop);

}  // namespace swarm
