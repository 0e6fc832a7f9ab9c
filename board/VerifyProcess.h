#pragma once
// Each recording is replayed in a process of its own: the game's rules live in statics shared
// by the whole process, so a process replays one game at a time, and a replay that crashes or
// runs away takes only its own process along. The board runs itself again as
//
//     spider-swarm-board --verify-one [--verify-seconds S]
//
// with the recording's text on standard input and nothing from it on the command line; the
// child limits its own processor time and memory before it reads a byte, and writes one JSON
// line, the verdict (app/Verify.h). The parent gives it a time on the clock too, and kills it
// past that, or when the parent dies.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "board/Decision.h"

namespace swarm::board {

struct VerifyLimits {
    // Processor seconds for one game: an hour of play costs about ten.
    int cpuSeconds = 30;
    // Bytes of address space; a replay takes about 10 MB of memory.
    std::size_t memoryBytes = std::size_t{1} << 30;
    // The clock's limit: the processor's with room for a machine that has others to serve.
    int wallSeconds() const { return 3 * cpuSeconds + 5; }
};

// The decision for `text`, replayed by `executable`; the game was sent at `submittedAt`. A
// child that dies or overruns is a rejection; `stop` turning true kills it, and then there is
// no decision to keep (the flag says so). `waiting` is called about every 100 ms meanwhile.
Decision verifyInChild(const std::string& executable, std::string_view text, std::int64_t submittedAt,
                       const VerifyLimits& limits, const std::atomic<bool>& stop, const std::function<void()>& waiting);

// The child's side: limits itself, reads standard input, writes the verdict. Its exit status.
int verifyOne(const VerifyLimits& limits);

}  // namespace swarm::board
