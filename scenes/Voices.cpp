#include "scenes/Voices.h"

#include <algorithm>
#include <cmath>

namespace swarm::voices {

using namespace platform::synth;

double onset(double t, double seconds) { return std::min(1.0, t / seconds); }

void cutTo(Pcm& pcm, double seconds, double fadeSeconds) {
    pcm.samples.resize(static_cast<std::size_t>(std::llround(seconds * pcm.sampleRate)) * pcm.channels, 0.0f);
    fadeOut(pcm, fadeSeconds);
}

std::size_t randomFrame(Rng& rng, const Pcm& pcm) {
    return static_cast<std::size_t>(rng.uniform() * static_cast<double>(pcm.frames()));
}

Pcm periodicNoise(std::uint64_t seed, double seconds) {
    Rng rng(seed);
    return renderMono(seconds, kRate, [&](double) { return rng.bipolar(); });
}

Pcm chirp(double fromHz, double toHz, double glideSeconds, double timeTo60dB) {
    Oscillator osc(kRate);
    ExpGlide pitch(fromHz, toHz, glideSeconds, kRate);
    return renderMono(timeTo60dB, kRate,
                      [&](double t) { return osc.sine(pitch.next()) * expDecay(t, timeTo60dB) * onset(t); });
}

Pcm noiseBurst(std::uint64_t seed, double fromHz, double toHz, double glideSeconds, double q, double timeTo60dB) {
    Rng rng(seed);
    StateVariableFilter filter(fromHz, q, kRate);
    ExpGlide centre(fromHz, toHz, glideSeconds, kRate);
    return renderMono(timeTo60dB, kRate, [&](double t) {
        filter.set(centre.next(), q);
        return filter.process(rng.bipolar()).band / q * expDecay(t, timeTo60dB) * onset(t);
    });
}

Pcm bell(double hz, double timeTo60dB, double brightness, double ratio) {
    return renderMono(timeTo60dB, kRate, [&](double t) {
        const double index = brightness * expDecay(t, 0.3 * timeTo60dB);
        return sineCycle(hz * t + index * sineCycle(ratio * hz * t)) * expDecay(t, timeTo60dB) * onset(t);
    });
}

}  // namespace swarm::voices
