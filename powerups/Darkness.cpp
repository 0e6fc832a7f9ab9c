// The darkness power-up.
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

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

SWARM_SOUND("darkSound", darkSound, SoundKind::Effect);

}  // namespace swarm
