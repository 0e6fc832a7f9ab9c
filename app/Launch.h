#pragma once
// What every way of running the game sets up from its options alike.
#include <cstdint>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/Replay.h"
#include "app/Session.h"

namespace swarm {

// The session the options ask for, with `seed` where they name none.
SessionConfig sessionConfigOf(const Options& options, std::uint64_t seed);

// The recording --record asks for, begun on the session as it stands; null without --record.
// False, with `error` set, when the file cannot be written.
bool startRecording(const Options& options, Session& session, std::unique_ptr<ReplayRecorder>& recorder, std::string& error);

}  // namespace swarm
