#include "scenes/SoundBank.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace swarm {
namespace {

using namespace platform::synth;

constexpr int kRate = kSoundSampleRate;

// Target levels as measured by loudness(). Kills and clicks play hundreds of times a game, so
// they sit a little under the other effects; the music sits well under all of them.
constexpr float kEffectLevel = 0.16f;
constexpr float kFrequentLevel = 0.12f;
constexpr float kMusicLevel = 0.06f;
constexpr float kPeakCeiling = 0.9f;
constexpr double kEffectWindow = 0.1;  // seconds over which loudness() is judged, see Synth.h
constexpr double kMusicWindow = 3.0;

// A short rise so no voice starts with a step, which would click.
double onset(double t, double seconds = 0.0015) { return std::min(1.0, t / seconds); }

void cutTo(Pcm& pcm, double seconds, double fadeSeconds) {
    pcm.samples.resize(static_cast<std::size_t>(std::llround(seconds * pcm.sampleRate)) * pcm.channels, 0.0f);
    fadeOut(pcm, fadeSeconds);
}

std::size_t randomFrame(Rng& rng, const Pcm& pcm) {
    return static_cast<std::size_t>(rng.uniform() * static_cast<double>(pcm.frames()));
}

// A sine gliding in pitch as it dies away: the core of pops, droplets, bubbles and clicks.
Pcm chirp(double fromHz, double toHz, double glideSeconds, double timeTo60dB) {
    Oscillator osc(kRate);
    ExpGlide pitch(fromHz, toHz, glideSeconds, kRate);
    return renderMono(timeTo60dB, kRate,
                      [&](double t) { return osc.sine(pitch.next()) * expDecay(t, timeTo60dB) * onset(t); });
}

// Noise through a band-pass whose centre glides: squelches, cracks and ticks.
Pcm noiseBurst(std::uint64_t seed, double fromHz, double toHz, double glideSeconds, double q, double timeTo60dB) {
    Rng rng(seed);
    StateVariableFilter filter(fromHz, q, kRate);
    ExpGlide centre(fromHz, toHz, glideSeconds, kRate);
    return renderMono(timeTo60dB, kRate, [&](double t) {
        filter.set(centre.next(), q);
        return filter.process(rng.bipolar()).band / q * expDecay(t, timeTo60dB) * onset(t);
    });
}

// Two-operator FM: the modulation dies faster than the tone, so the strike is bright and the
// ring pure. A ratio of 2 gives a clear ding, 3.5 an inharmonic glassy bell.
Pcm bell(double hz, double timeTo60dB, double brightness, double ratio) {
    return renderMono(timeTo60dB, kRate, [&](double t) {
        const double index = brightness * expDecay(t, 0.3 * timeTo60dB);
        return sineCycle(hz * t + index * sineCycle(ratio * hz * t)) * expDecay(t, timeTo60dB) * onset(t);
    });
}

// ---- Spiders -------------------------------------------------------------------------------

Pcm greenKill() {
    Pcm out = chirp(950, 170, 0.07, 0.14);                          // the pop
    mixInto(out, chirp(260, 120, 0.05, 0.12), 0.0, 0.5f);           // a little body under it
    mixInto(out, noiseBurst(11, 2600, 500, 0.08, 2.0, 0.1), 0.0, 0.8f);  // the squelch
    mixInto(out, chirp(700, 1600, 0.025, 0.06), 0.05, 0.35f);       // droplets flying off
    mixInto(out, chirp(820, 1900, 0.02, 0.05), 0.105, 0.25f);
    return out;
}

Pcm violetKill() {
    Pcm out = chirp(520, 85, 0.09, 0.26);
    mixInto(out, chirp(150, 60, 0.12, 0.22), 0.0, 0.6f);
    mixInto(out, noiseBurst(12, 1500, 280, 0.14, 1.5, 0.17), 0.0, 0.9f);
    mixInto(out, chirp(420, 950, 0.03, 0.07), 0.08, 0.35f);
    mixInto(out, chirp(360, 820, 0.035, 0.08), 0.16, 0.25f);
    return out;
}

// Quick syllables that bend up then down, with a flutter through each: how a small creature
// complains. `makeVoice` gives each syllable a fresh voice, a callable (hz, t) -> sample.
struct Syllable { double at, length, hz; };

template <class MakeVoice>
Pcm chitter(std::initializer_list<Syllable> syllables, double bend, double flutterHz, MakeVoice makeVoice) {
    Pcm out;
    for (const Syllable& syllable : syllables) {
        auto voice = makeVoice();
        mixInto(out, renderMono(syllable.length, kRate, [&](double t) {
                    const double shape = std::sin(kPi * std::pow(t / syllable.length, 0.6));  // quick rise, slower fall
                    const double flutter = 1.0 - 0.5 * (0.5 + 0.5 * sineCycle(flutterHz * t));
                    return voice(syllable.hz * (1.0 + bend * shape), t) * shape * flutter;
                }), syllable.at);
    }
    return out;
}

Pcm greenAngry() {
    const auto syllables = {Syllable{0.0, 0.035, 1500}, Syllable{0.045, 0.03, 1650}, Syllable{0.085, 0.045, 1400},
                            Syllable{0.14, 0.03, 1550}, Syllable{0.18, 0.07, 1250}};
    return chitter(syllables, 0.3, 70.0, [] {
        return [tone = Oscillator(kRate), buzz = Oscillator(kRate), soften = OnePoleLowPass(4500, kRate)](
                   double hz, double) mutable {
            return soften.process(0.7f * tone.triangle(hz) + 0.3f * buzz.pulse(hz, 0.3));
        };
    });
}

Pcm violetAngry() {
    return chitter({{0.0, 0.075, 330}, {0.08, 0.06, 290}, {0.15, 0.08, 360}, {0.25, 0.1, 260}}, 0.25, 45.0, [] {
        return [saw = Oscillator(kRate), sub = Oscillator(kRate), throat = StateVariableFilter(1600, 3.0, kRate)](
                   double hz, double t) mutable {
            const double growl = 1.0 - 0.6 * (0.5 + 0.5 * sineCycle(38.0 * t));  // a rattle in the throat
            return throat.process(saw.saw(hz) + 0.4f * sub.pulse(0.5 * hz)).low * growl;
        };
    });
}

// ---- Beam, power-ups and moods ------------------------------------------------------------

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

Pcm gameover() {
    // "Wah wah wah waaah": a chromatic fall, the last note drooping further as it fades.
    struct Step { double at, gate; int lead, bass; };
    constexpr std::array<Step, 4> steps = {
        {{0.0, 0.28, 67, 48}, {0.36, 0.28, 66, 47}, {0.72, 0.28, 65, 46}, {1.08, 1.1, 64, 45}}};
    Pcm out;
    for (const Step& step : steps) {
        const bool last = &step == &steps.back();
        Oscillator osc(kRate);
        StateVariableFilter hollow(1500, 0.7, kRate);
        Envelope env({0.02, 0.3, 0.7, 0.15}, step.gate, kRate);
        const double hz = midiToHz(step.lead);
        mixInto(out, renderMono(step.gate + 0.35, kRate, [&](double t) {
                    const double vibrato = last ? 0.35 * std::min(1.0, t / 0.4) * sineCycle(5.0 * t) : 0.0;
                    const double droop = last ? -1.5 * std::clamp((t - 0.3) / 0.6, 0.0, 1.0) : 0.0;
                    return hollow.process(osc.pulse(hz * std::pow(2.0, (vibrato + droop) / 12.0))).low * env.next();
                }), step.at, 0.8f);
        Pcm bass = pluck(midiToHz(step.bass), last ? 1.4 : 0.6, 0.4, last ? 1.2 : 0.5, 31 + step.bass, kRate);
        fadeIn(bass, 0.002);
        mixInto(out, bass, step.at, 0.6f);
    }
    cutTo(out, 2.5, 0.4);
    return out;
}

Pcm bonus() {
    constexpr std::array<int, 4> arpeggio = {81, 85, 88, 93};  // A5 C#6 E6 A6
    Pcm out;
    for (std::size_t i = 0; i < arpeggio.size(); ++i) {
        const bool last = i + 1 == arpeggio.size();
        mixInto(out, bell(midiToHz(arpeggio[i]), last ? 0.42 : 0.3, 1.4, 2.0), 0.06 * static_cast<double>(i));
    }
    cutTo(out, 0.6, 0.08);
    return out;
}

Pcm bonusPill() {
    Pcm out;
    {
        Oscillator osc(kRate);
        ExpGlide pitch(700, 2800, 0.16, kRate);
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
    mixInto(out, bell(midiToHz(100), 0.32, 1.2, 3.5), 0.16, 0.5f);
    cutTo(out, 0.55, 0.06);
    return out;
}

Pcm bubblePop() {
    Pcm out = chirp(480, 1900, 0.018, 0.06);
    mixInto(out, noiseBurst(71, 5000, 5000, 0.001, 0.7, 0.008), 0.0, 0.3f);  // the film tearing
    mixInto(out, chirp(1000, 2600, 0.012, 0.035), 0.022, 0.3f);
    return out;
}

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

// ---- Held loops: every part repeats a whole number of times per loop, or is filtered round it --

Pcm periodicNoise(std::uint64_t seed, double seconds) {
    Rng rng(seed);
    return renderMono(seconds, kRate, [&](double) { return rng.bipolar(); });
}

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

Pcm pill() {
    constexpr double kLength = 2.0;
    Rng rng(71);
    // Fizz: dense random ticks rung through a bright band-pass, like carbonation.
    Pcm out = renderMono(kLength, kRate, [&](double) { return rng.uniform() < 0.03 ? 0.3f * rng.bipolar() : 0.0f; });
    StateVariableFilter fizz(6000, 0.9, kRate);
    processLoop(out, [&](float x, std::size_t) { return fizz.process(x).band; });
    for (int i = 0; i < 28; ++i) {
        const double hz = rng.range(500, 1300);
        const double ring = rng.range(0.04, 0.08);
        const std::size_t at = randomFrame(rng, out);
        const auto gain = static_cast<float>(rng.range(0.3, 0.7));
        mixWrapped(out, chirp(hz, hz * 1.7, 0.03, ring), at, gain);
    }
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

Pcm drag() {
    constexpr double kLength = 1.0;
    constexpr double kBladePasses = 14.0;  // per second, a whole number per loop
    Pcm out = periodicNoise(81, kLength);
    StateVariableFilter air(1500, 1.5, kRate), body(700, 0.8, kRate);
    processLoop(out, [&](float x, std::size_t i) {
        const double t = static_cast<double>(i) / kRate;
        const double pass = 0.5 + 0.5 * sineCycle(kBladePasses * t);
        const float whoosh = air.process(x).band * static_cast<float>(0.15 + 0.85 * pass * pass);
        const float motor = sineCycle(196.0 * t) * 0.5f + sineCycle(392.0 * t) * 0.3f + sineCycle(588.0 * t) * 0.15f;
        return whoosh + 0.3f * body.process(motor).low * static_cast<float>(0.75 + 0.25 * pass);
    });
    return out;
}

Pcm click() {
    Pcm out = chirp(1500, 900, 0.008, 0.03);
    mixInto(out, noiseBurst(91, 4000, 4000, 0.001, 0.7, 0.006), 0.0, 0.3f);
    return out;
}

// ---- Music ---------------------------------------------------------------------------------

std::uint64_t pitchSeed(double hz) { return static_cast<std::uint64_t>(std::llround(hz * 100.0)); }

Pcm pizzicato(double hz, double, float velocity, int rate) {
    Pcm voice = pluck(hz, 0.6, 0.5, 0.45, pitchSeed(hz), rate);
    fadeIn(voice, 0.0015);
    applyGain(voice, velocity);
    return voice;
}

// A plucked bass with a sine under it, so it carries on small speakers without booming.
Pcm pizzicatoBass(double hz, double, float velocity, int rate) {
    Pcm voice = pluck(hz, 0.7, 0.35, 0.6, pitchSeed(hz), rate);
    for (std::size_t i = 0; i < voice.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        voice.samples[i] = static_cast<float>((voice.samples[i] + 0.6 * sineCycle(hz * t) * expDecay(t, 0.35)) *
                                              onset(t) * velocity);
    }
    return voice;
}

// The chiptune voice: a narrow pulse, softened so it never gets shrill, with a late vibrato.
Pcm chipVoice(double hz, double gate, float velocity, int rate, double width, double vibratoHz) {
    Oscillator osc(rate);
    OnePoleLowPass soften(3200, rate);
    Envelope env({0.004, 0.15, 0.55, 0.07}, 0.8 * gate, rate);
    return renderMono(0.8 * gate + 0.12, rate, [&](double t) {
        const double vibrato = t > 0.12 ? 0.004 * sineCycle(vibratoHz * t) : 0.0;
        return soften.process(osc.pulse(hz * (1.0 + vibrato), width)) * env.next() * velocity;
    });
}

Pcm chipLead(double hz, double gate, float velocity, int rate) {
    return chipVoice(hz, gate, velocity, rate, 0.25, 5.5);
}

// Squarer and with a faster vibrato: more urgent, for the danger music.
Pcm alarmLead(double hz, double gate, float velocity, int rate) {
    return chipVoice(hz, gate, velocity, rate, 0.4, 7.5);
}

Pcm celesta(double hz, double, float velocity, int) {
    Pcm voice = bell(hz, 0.9, 0.5, 3.5);
    applyGain(voice, velocity);
    return voice;
}

Pcm sawBass(double hz, double gate, float velocity, int rate) {
    Oscillator saw(rate), square(rate);
    StateVariableFilter filter(10 * hz, 1.2, rate);
    ExpGlide cutoff(10 * hz, 2.5 * hz, 0.1, rate);
    Envelope env({0.003, 0.12, 0.5, 0.04}, 0.7 * gate, rate);
    return renderMono(0.7 * gate + 0.06, rate, [&](double) {
        filter.set(cutoff.next(), 1.2);
        return filter.process(saw.saw(hz) + 0.5f * square.pulse(hz)).low * env.next() * velocity;
    });
}

Pcm kick(double, double, float velocity, int rate) {
    Oscillator osc(rate);
    ExpGlide pitch(150, 48, 0.06, rate);
    return renderMono(0.28, rate, [&](double t) {
        return osc.sine(pitch.next()) * expDecay(t, 0.25) * onset(t) * velocity;
    });
}

Pcm snare(double, double, float velocity, int rate) {
    Rng rng(0x5A);
    Oscillator body(rate);
    StateVariableFilter rattle(1800, 0.8, rate);
    return renderMono(0.14, rate, [&](double t) {
        const double noise = rattle.process(rng.bipolar()).band * expDecay(t, 0.12);
        const double tone = 0.5 * body.triangle(185) * expDecay(t, 0.06);
        return 4.0 * (noise + tone) * onset(t) * velocity;
    });
}

Pcm hat(double, double, float velocity, int rate) {
    Rng rng(0x4A7);
    OnePoleHighPass tinny(7000, rate);
    return renderMono(0.05, rate, [&](double t) {
        return 4.0 * tinny.process(rng.bipolar()) * expDecay(t, 0.035) * onset(t) * velocity;
    });
}

std::string repeated(std::string_view bar, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) (out += bar) += " | ";
    return out;
}

using Chord = std::array<int, 3>;

// Each chord, one per bar, struck at the given beats with a quick strum from the lowest note up.
std::vector<Note> stabs(const std::vector<Chord>& chords, std::initializer_list<double> beats, int beatsPerBar) {
    std::vector<Note> notes;
    for (std::size_t bar = 0; bar < chords.size(); ++bar)
        for (double beat : beats)
            for (std::size_t voice = 0; voice < 3; ++voice)
                notes.push_back({static_cast<double>(bar) * beatsPerBar + beat + 0.02 * static_cast<double>(voice), 0.5,
                                 chords[bar][voice], beat == *beats.begin() ? 0.8f : 0.6f});
    return notes;
}

// The lead and bells share a dotted-eighth ping-pong echo; the rest stays dry and close.
Pcm mixSong(const LoopTiming& timing, const std::vector<Track>& dry, const std::vector<Track>& echoed) {
    Pcm mix = silenceFrames(timing.frames(), kRate, 2);
    for (const Track& track : echoed) renderTrack(timing, track, mix);
    pingPongEchoLoop(mix, 0.75 * timing.secondsPerBeat(), 0.3f, 0.3f);
    for (const Track& track : dry) renderTrack(timing, track, mix);
    return mix;
}

constexpr Chord kAm = {57, 60, 64}, kF = {53, 57, 60}, kC = {55, 60, 64}, kG = {55, 59, 62}, kE = {56, 59, 64},
                kDm = {57, 62, 65}, kBb = {58, 62, 65};

Pcm bgm() {
    const LoopTiming timing{116, 4, 12, kRate};
    // A minor, Am F C G | Am F C E | Dm Am F E: the closing E leads back into the head.
    const auto lead = parseNotes(
        "E5 . A5 . C6 . B5 A5 | C6 - A5 . F5 . A5 . | G5 . E5 . G5 C6 B5 G5 | D5 - G5 . B5 - . . | "
        "E5 . A5 . C6 . B5 A5 | C6 - A5 . F5 . A5 C6 | E6 . D6 C6 B5 . G5 . | G#5 - B5 . E6 - . . | "
        "F5 . A5 . D6 . C6 A5 | E5 - C5 . A4 . C5 E5 | F5 . A5 . C6 . A5 F5 | E5 . G#5 . B5 . D6 B5",
        0.5);
    const auto bells = parseNotes(
        ". . | . . | . . | . . | E6 C6 | C6 A5 | G5 E6 | E6 B5 | D6 A5 | C6 E5 | C6 A5 | B5 G#5", 2.0);
    const auto bass = parseNotes(
        "A2 E3 A3 E3 | F2 C3 F3 C3 | C3 G3 C4 G3 | G2 D3 G3 D3 | "
        "A2 E3 A3 E3 | F2 C3 F3 C3 | C3 G3 C4 G3 | E2 B2 E3 G#3 | "
        "D3 A3 D4 A3 | A2 E3 A3 E3 | F2 C3 F3 C3 | E2 G#2 B2 D3",
        1.0);
    const std::vector<Chord> chords = {kAm, kF, kC, kG, kAm, kF, kC, kE, kDm, kAm, kF, kE};
    return mixSong(timing,
                   {{pizzicatoBass, bass, 0.8f, 0.0f},
                    {pizzicato, stabs(chords, {1.0, 3.0, 3.5}, 4), 0.85f, 0.35f},
                    {kick, parseNotes(repeated("X . . . X . . x", 12), 0.5), 0.9f, 0.0f},
                    {snare, parseNotes(repeated(". . X . . . X .", 12), 0.5), 0.4f, 0.05f},
                    {hat, parseNotes(repeated("x X x X x X x X", 12), 0.5), 0.3f, 0.25f}},
                   {{chipLead, lead, 0.35f, -0.15f}, {celesta, bells, 0.22f, -0.4f}});
}

Pcm dangerBgm() {
    const LoopTiming timing{145, 4, 12, kRate};
    // The same key a quarter faster: Am Am F E twice, then Dm Dm Bb E. The lead worries at
    // semitones like a siren.
    const auto lead = parseNotes(
        "A5 G#5 A5 G#5 A5 . E5 . | A5 G#5 A5 G#5 A5 . C6 B5 | C6 B5 C6 B5 C6 . A5 . | B5 A#5 B5 A#5 B5 . G#5 E5 | "
        "A5 G#5 A5 G#5 A5 . E5 . | A5 G#5 A5 G#5 A5 . C6 B5 | C6 B5 C6 B5 C6 . A5 . | B5 . D6 . E6 - - . | "
        "D6 C#6 D6 C#6 D6 . A5 . | D6 C#6 D6 C#6 D6 . F6 E6 | F6 E6 F6 E6 D6 . Bb5 . | G#5 . B5 . E6 . D6 B5",
        0.5);
    const std::vector<Chord> chords = {kAm, kAm, kF, kE, kAm, kAm, kF, kE, kDm, kDm, kBb, kE};
    std::vector<Note> bass;
    for (std::size_t bar = 0; bar < chords.size(); ++bar)
        for (int eighth = 0; eighth < 8; ++eighth)  // a driving octave pulse on each chord's root
            bass.push_back({4.0 * static_cast<double>(bar) + 0.5 * eighth, 0.5, chords[bar][0] - 24 + (eighth % 2) * 12,
                            eighth % 2 ? 0.8f : 1.0f});
    return mixSong(timing,
                   {{sawBass, bass, 0.5f, 0.0f},
                    {pizzicato, stabs(chords, {0.5, 1.5, 2.5, 3.5}, 4), 0.7f, 0.35f},
                    {kick, parseNotes(repeated("X . X . X . X .", 12), 0.5), 0.85f, 0.0f},
                    {snare, parseNotes(repeated(". . X . . . X x", 12), 0.5), 0.42f, 0.05f},
                    {hat, parseNotes(repeated("x x X x x x X x x x X x x x X x", 12), 0.25), 0.27f, 0.25f}},
                   {{alarmLead, lead, 0.35f, -0.15f}});
}

// ---- The table ------------------------------------------------------------------------------

enum class Kind { Effect, Loop, Music };

struct Recipe {
    std::string_view name;
    Pcm (*make)();
    Kind kind;
    float level;
};

constexpr std::array<Recipe, 18> kRecipes = {{
    {"greenKill", greenKill, Kind::Effect, kFrequentLevel},
    {"violetKill", violetKill, Kind::Effect, kFrequentLevel},
    {"greenAngry", greenAngry, Kind::Effect, kEffectLevel},
    {"violetAngry", violetAngry, Kind::Effect, kEffectLevel},
    {"destroyWave", destroyWave, Kind::Effect, kEffectLevel},
    {"gameover", gameover, Kind::Effect, kEffectLevel},
    {"bonus", bonus, Kind::Effect, kEffectLevel},
    {"bonusPill", bonusPill, Kind::Effect, kEffectLevel},
    {"bubblePop", bubblePop, Kind::Effect, kEffectLevel},
    {"darkSound", darkSound, Kind::Effect, kEffectLevel},
    {"freezing", freezing, Kind::Loop, kEffectLevel},
    {"smoke", smoke, Kind::Loop, kEffectLevel},
    {"pill", pill, Kind::Loop, kEffectLevel},
    {"prebeam", prebeam, Kind::Effect, kEffectLevel},
    {"drag", drag, Kind::Loop, kEffectLevel},
    {"click", click, Kind::Effect, kFrequentLevel},
    {"bgm", bgm, Kind::Music, kMusicLevel},
    {"dangerBgm", dangerBgm, Kind::Music, kMusicLevel},
}};

const Recipe* findRecipe(std::string_view name) {
    const auto it = std::find_if(kRecipes.begin(), kRecipes.end(), [&](const Recipe& r) { return r.name == name; });
    return it == kRecipes.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<std::string_view>& soundNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const Recipe& r : kRecipes) out.push_back(r.name);
        return out;
    }();
    return names;
}

platform::synth::Pcm makeSound(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    if (!recipe) throw std::out_of_range("no sound named '" + std::string(name) + "'");
    Pcm pcm = recipe->make();
    normalise(pcm, recipe->level, kPeakCeiling, recipe->kind == Kind::Music ? kMusicWindow : kEffectWindow);
    return pcm;
}

bool isMusic(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    return recipe && recipe->kind == Kind::Music;
}

bool isLoop(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    return recipe && recipe->kind != Kind::Effect;
}

void writeAllSounds(const std::string& dir) {
    for (std::string_view name : soundNames()) writeWav(makeSound(name), dir + "/" + std::string(name) + ".wav");
}

}  // namespace swarm
