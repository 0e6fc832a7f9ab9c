#pragma once
// The game's sounds and music, synthesised at start-up from the recipes in SoundBank.cpp.
//
// Effects are mono and levelled to one perceived loudness (kills and clicks a little softer, since
// they repeat constantly); music is stereo and sits clearly below the effects. Clips for which
// isLoop() holds wrap seamlessly and are meant to be played looping; all the others play once.
#include <string>
#include <string_view>
#include <vector>

#include "platform/synth/Synth.h"

namespace swarm {

inline constexpr int kSoundSampleRate = 44100;

// Every clip the game uses, by name.
const std::vector<std::string_view>& soundNames();
platform::synth::Pcm makeSound(std::string_view name);  // throws std::out_of_range for an unknown name
bool isMusic(std::string_view name);
bool isLoop(std::string_view name);                     // music and the held-effect loops

// Writes NAME.wav into `dir` for every clip, to listen to them outside the game.
void writeAllSounds(const std::string& dir);

}  // namespace swarm
