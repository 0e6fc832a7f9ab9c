// The music: the game's tune, and the danger tune while the field nears the limit.
#include "game/Music.h"

#include "rules/Round.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

void Music::start() { switchMusic(bgmClip); }

void Music::updateDangerMusic(float dangerAbove) {
    AudioSource* source = backGround.get();
    if (!source) return;
    if (Round::spiderCounter <= dangerAbove && source->clip == dangerBgmClip) switchMusic(bgmClip);
    else if (Round::spiderCounter > dangerAbove && source->clip == bgmClip) switchMusic(dangerBgmClip);
}

void Music::switchMusic(const AudioClip& clip) {
    AudioSource* source = backGround.get();
    if (!source) return;
    if (source->isPlaying()) source->stop();
    source->clip = clip;
    source->play();
}

// ---- In the game scene ----

void bindMusic(Scene& scene, Music& music) {
    auto& source = scene.create("backGround").add<AudioSource>();
    source.music = true;
    source.loop = true;
    music.backGround = &source;
    music.bgmClip = {"bgm"};
    music.dangerBgmClip = {"dangerBgm"};
}

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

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

// Twelve bars of four beats each.
constexpr LoopTiming kBgmTiming{116, 4, 12, kRate};
constexpr LoopTiming kDangerTiming{145, 4, 12, kRate};

Pcm bgm() {
    const LoopTiming& timing = kBgmTiming;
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
    const LoopTiming& timing = kDangerTiming;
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

}  // namespace

SWARM_SOUND("bgm", bgm, SoundKind::Music, kBgmTiming.seconds());
SWARM_SOUND("dangerBgm", dangerBgm, SoundKind::Music, kDangerTiming.seconds());

}  // namespace swarm
