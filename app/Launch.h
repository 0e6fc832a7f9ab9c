#pragma once
// What every way of running the game sets up from its options alike.
#include <cstdint>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/GameRun.h"

namespace swarm {

// The session the options ask for, with `seed` where they name none.
SessionConfig sessionConfigOf(const Options& options, std::uint64_t seed);

// The run the options ask for: a recording played back (--replay), or a session of its own, with
// the bot (--bot) and a recording of it (--record). Null, with the reason in `error`, when a file
// cannot be read or written; `exitCode` is then what the program should end with.
std::unique_ptr<GameRun> startRun(const Options& options, std::uint64_t seed, std::string& error, int& exitCode);

// The --export-best mode: the recording kept of a row of the best scores, written into a file.
int exportBest(const Options& options);
// The --watch mode without a window: the file's verdict as one JSON line (app/Verify.h); 0 when
// the game in it is verified, 1 when not.
int verifyFile(const std::string& file);

}  // namespace swarm
