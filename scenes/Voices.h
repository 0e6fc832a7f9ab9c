#pragma once
// Building blocks that several of the game's sound recipes share.
#include <cstddef>
#include <cstdint>

#include "platform/synth/Synth.h"
#include "scenes/SoundBank.h"

namespace swarm::voices {

using platform::synth::Pcm;

inline constexpr int kRate = kSoundSampleRate;

// A short rise so no voice starts with a step, which would click.
double onset(double t, double seconds = 0.0015);
void cutTo(Pcm& pcm, double seconds, double fadeSeconds);
std::size_t randomFrame(platform::synth::Rng& rng, const Pcm& pcm);
// White noise to loop: the filters of a held sound run round it.
Pcm periodicNoise(std::uint64_t seed, double seconds);

// A sine gliding in pitch as it dies away: the core of pops, droplets, bubbles and clicks.
Pcm chirp(double fromHz, double toHz, double glideSeconds, double timeTo60dB);
// Noise through a band-pass whose centre glides: squelches, cracks and ticks.
Pcm noiseBurst(std::uint64_t seed, double fromHz, double toHz, double glideSeconds, double q, double timeTo60dB);
// Two-operator FM: the modulation dies faster than the tone, so the strike is bright and the
// ring pure. A ratio of 2 gives a clear ding, 3.5 an inharmonic glassy bell.
Pcm bell(double hz, double timeTo60dB, double brightness, double ratio);

}  // namespace swarm::voices
