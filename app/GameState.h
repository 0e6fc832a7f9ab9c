#pragma once
// What replays, tools and tests compare: a hash of the game's state and the statics that
// outlive scenes and sessions.
#include <cstdint>
#include <string>

#include "scenes/Engine.h"

namespace swarm {

// A hash of the frame count, the game clock, the score, the live count and every spider's
// serial, position, skin, timer and flags. Two runs that agree on it agree on the game.
std::uint64_t stateHash(Engine& engine);
std::string hashText(std::uint64_t hash);

// The game's statics (score, limits, streak, shared flags). They keep their values for the
// whole process, so a second game in the same process starts from whatever the first left.
Json sharedStatics();
// Whether `values` names only statics there are, each with a value of its type.
bool checkSharedStatics(const Json& values, std::string& error);
// Sets the statics named in `values`, which checkSharedStatics has accepted.
void restoreSharedStatics(const Json& values);
// The values the statics had when the program started.
const Json& startingStatics();

}  // namespace swarm
