// The smoke power-up.
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm smoke() {
    constexpr double kLength = 2.0;
    Pcm out = periodicNoise(61, kLength);
    StateVariableFilter body(1000, 0.7, kRate), air(3500, 0.8, kRate);
    const auto frames = static_cast<double>(out.frames());
    processLoop(out, [&](float x, std::size_t i) {
        const double u = static_cast<double>(i) / frames;  // position in the loop
        body.set(1000 + 600 * sineCycle(2.0 * u), 0.7);
        const double puff = 0.6 + 0.4 * sineCycle(3.0 * u);
        return static_cast<float>((body.process(x).low + 0.25f * air.process(x).band) * puff);
    });
    return out;
}

}  // namespace

SWARM_SOUND("smoke", smoke, SoundKind::Loop);

}  // namespace swarm
