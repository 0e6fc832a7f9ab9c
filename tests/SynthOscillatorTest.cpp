// The oscillators are band-limited: what they make is their waveform's harmonics, and what folds back
// from beyond half the sample rate stays far below them, at any pitch and under vibrato.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/synth/Synth.h"

namespace platform::synth {
namespace {

using Spectrum = std::vector<std::complex<double>>;

constexpr int kRate = 44100;
// Every tone fits a whole, odd number of cycles into the window: its harmonics fall on exact bins
// and, the window being a power of two, nothing folded from above half the rate lands on one.
constexpr int kFrames = 16384;

enum class Wave { Saw, Triangle, Pulse };

struct Voice {
    const char* name;
    Wave wave;
    double width = 0.5;  // of the pulse
};

struct Tone {
    Voice voice;
    int cycles;                 // of the fundamental in the window
    double vibratoDepth = 0.0;  // frequency swing, as a fraction of the frequency
    double widthSwing = 0.0;    // pulse-width swing
    int wobbleCycles = 0;       // of the vibrato and the width's swing in the window
    double hz() const { return cycles * double(kRate) / kFrames; }
};

int cyclesNear(double hz) { return 2 * static_cast<int>(std::lround((hz * kFrames / kRate - 1.0) / 2.0)) + 1; }

Spectrum spectrumOf(const Tone& tone) {
    Oscillator osc(kRate);
    Spectrum x(kFrames);
    for (int n = 0; n < kFrames; ++n) {
        const double wobble = std::sin(kTwoPi * tone.wobbleCycles * n / kFrames);
        const double hz = tone.hz() * (1.0 + tone.vibratoDepth * wobble);
        switch (tone.voice.wave) {
            case Wave::Saw: x[n] = osc.saw(hz); break;
            case Wave::Triangle: x[n] = osc.triangle(hz); break;
            case Wave::Pulse: x[n] = osc.pulse(hz, tone.voice.width + tone.widthSwing * wobble); break;
        }
    }
    fft(x);
    return x;
}

// The waveform drawn with straight lines and steps, sampled at a steady pitch. At a step that a
// sample hits exactly it takes the midpoint, as the waveform's Fourier series does; so at each
// harmonic's bin its spectrum holds that harmonic exactly, and the aliases sit elsewhere.
Spectrum idealSpectrumOf(const Tone& tone) {
    Spectrum x(kFrames);
    const long widthAt = std::lround(tone.voice.width * kFrames);
    const bool widthOnASample = std::abs(tone.voice.width * kFrames - widthAt) < 1e-9;
    for (int n = 0; n < kFrames; ++n) {
        const long at = static_cast<long>(n) * tone.cycles % kFrames;  // the phase, in kFrames-ths of a cycle
        const double phase = static_cast<double>(at) / kFrames;
        switch (tone.voice.wave) {
            case Wave::Saw: x[n] = at == kFrames / 2 ? 0.0 : 2.0 * (phase < 0.5 ? phase + 0.5 : phase - 0.5) - 1.0; break;
            case Wave::Triangle: x[n] = phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0; break;
            case Wave::Pulse: {
                const double w = tone.voice.width;
                const bool onStep = at == 0 || (widthOnASample && at == widthAt);
                x[n] = (onStep ? 0.0 : phase < w ? 1.0 : -1.0) - (2.0 * w - 1.0);
                break;
            }
        }
    }
    fft(x);
    return x;
}

// Half the width, in bins, of the band round harmonic k that its vibrato and width swing spread
// it over: the sidebands past about 1.2 times the modulation index are far below the harmonic.
double bandHalfWidth(const Tone& tone, int k) {
    if (tone.wobbleCycles == 0) return 0.0;
    const double index = k * (tone.cycles * tone.vibratoDepth / tone.wobbleCycles + kTwoPi * tone.widthSwing);
    return (1.2 * index + 10.0) * tone.wobbleCycles;
}

std::string figure(double decibels) {
    char text[16];
    std::snprintf(text, sizeof text, "%7.1f", decibels);
    return text;
}

double decibels(double energyRatio) { return 10.0 * std::log10(std::max(energyRatio, 1e-30)); }

// Energy at every bin outside the harmonics' bands, against the energy in them.
double aliasDecibels(const Tone& tone, const Spectrum& spectrum) {
    std::vector<bool> harmonic(kFrames / 2 + 1, false);
    for (int k = 1; k * tone.cycles < kFrames / 2; ++k) {
        const double centre = k * tone.cycles, half = bandHalfWidth(tone, k);
        const int from = std::max(1, static_cast<int>(std::ceil(centre - half)));
        const int to = std::min(kFrames / 2, static_cast<int>(std::floor(centre + half)));
        for (int bin = from; bin <= to; ++bin) harmonic[bin] = true;
    }
    double signal = 0.0, alias = 0.0;
    for (int bin = 1; bin <= kFrames / 2; ++bin) (harmonic[bin] ? signal : alias) += std::norm(spectrum[bin]);
    return decibels(alias / signal);
}

// How far the harmonics below `belowHz` stray from the ideal waveform's, in amplitude and phase.
double harmonicErrorDecibels(const Tone& tone, const Spectrum& made, const Spectrum& ideal, double belowHz) {
    double error = 0.0, energy = 0.0;
    for (int k = 1; k * tone.hz() < belowHz; ++k) {
        const int bin = k * tone.cycles;
        error += std::norm(made[bin] - ideal[bin]);
        energy += std::norm(ideal[bin]);
    }
    return decibels(error / energy);
}

const Voice kVoices[] = {{"saw", Wave::Saw},
                         {"triangle", Wave::Triangle},
                         {"pulse 1/2", Wave::Pulse, 0.5},
                         {"pulse 1/4", Wave::Pulse, 0.25},  // the tune's lead
                         {"pulse 0.4", Wave::Pulse, 0.4},   // the danger tune's lead
                         {"pulse 1/10", Wave::Pulse, 0.1}};

constexpr double kAliasBound = -60.0;

TEST(SynthOscillator, FourierTransformMatchesTheDefinition) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Spectrum x(64);
    for (auto& v : x) v = {value(random), value(random)};
    Spectrum fast = x;
    fft(fast);
    for (int k = 0; k < 64; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < 64; ++n) sum += x[n] * std::polar(1.0, -kTwoPi * k * n / 64);
        EXPECT_LT(std::abs(fast[k] - sum), 1e-9) << k;
    }
}

// Quarter-octave steps from A1 to A7, over the bass and past the top of the leads: each step is a
// steady tone, and must be its waveform's harmonics up to 13 kHz, with the aliases far below.
TEST(SynthOscillator, SweptThroughTheirRangeTheyMakeTheirHarmonicsAndNoAliases) {
    constexpr double kHarmonicsKeptBelowHz = 13000.0;
    std::printf("alias below the harmonics, dB, steady tones (worst of quarter-octave steps 55-3520 Hz)\n%-11s",
                "");
    for (int octave = 0; octave <= 6; ++octave) std::printf("%7.0f", 55.0 * std::pow(2.0, octave));
    std::printf("  worst  harmonics' error\n");
    for (const Voice& voice : kVoices) {
        std::string row = voice.name;
        row.resize(11, ' ');
        double worst = -300.0, worstError = -300.0;
        for (int step = 0; step <= 24; ++step) {
            const Tone tone{voice, cyclesNear(55.0 * std::pow(2.0, step / 4.0))};
            const Spectrum made = spectrumOf(tone);
            const double alias = aliasDecibels(tone, made);
            const double error = harmonicErrorDecibels(tone, made, idealSpectrumOf(tone), kHarmonicsKeptBelowHz);
            EXPECT_LT(alias, kAliasBound) << voice.name << " at " << tone.hz() << " Hz";
            EXPECT_LT(error, -40.0) << voice.name << " at " << tone.hz() << " Hz";
            worst = std::max(worst, alias);
            worstError = std::max(worstError, error);
            if (step % 4 == 0) row += figure(alias);
        }
        std::printf("%s%s %10.1f\n", row.c_str(), figure(worst).c_str(), worstError);
    }
}

// The leads' own vibrato, the pitch changing every sample, and a swinging pulse width. At 441 Hz and
// 1240 Hz a table reaches its top: there the vibrato fades and hands over from table to table.
TEST(SynthOscillator, UnderVibratoAndPulseWidthSwingTheAliasesStayFarBelow) {
    const auto& [saw, triangle, square, quarter, fortyPercent, tenth] = kVoices;
    const Tone tones[] = {{quarter, cyclesNear(440.0), 0.004, 0.0, 2},      {quarter, cyclesNear(1046.5), 0.004, 0.0, 2},
                          {quarter, cyclesNear(1240.3), 0.01, 0.0, 2},      {quarter, cyclesNear(1396.9), 0.004, 0.0, 2},
                          {quarter, cyclesNear(2793.8), 0.004, 0.0, 2},     {fortyPercent, cyclesNear(880.0), 0.004, 0.0, 3},
                          {fortyPercent, cyclesNear(1396.9), 0.004, 0.0, 3}, {saw, cyclesNear(1240.3), 0.01, 0.0, 2},
                          {triangle, cyclesNear(1396.9), 0.01, 0.0, 2},     {square, cyclesNear(659.3), 0.0, 0.15, 1},
                          {tenth, cyclesNear(1975.5), 0.004, 0.05, 2}};
    std::printf("alias below the harmonics, dB, with vibrato (depth, rate) and pulse-width swing\n");
    for (const Tone& tone : tones) {
        const double alias = aliasDecibels(tone, spectrumOf(tone));
        std::printf("%-11s %7.1f Hz  vibrato %4.1f%% at %3.1f Hz  width swing %4.2f  %7.1f\n", tone.voice.name,
                    tone.hz(), 100.0 * tone.vibratoDepth, tone.wobbleCycles * double(kRate) / kFrames,
                    tone.widthSwing, alias);
        EXPECT_LT(alias, kAliasBound) << tone.voice.name << " at " << tone.hz() << " Hz";
    }
}

}  // namespace
}  // namespace platform::synth
