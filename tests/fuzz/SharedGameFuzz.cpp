// Reading a game passed on in a file, as the watch scene and the board read one before they
// replay it: whatever the bytes (gzip or not, damaged, a bomb), it is read and checked, or refused
// with a reason, within the limits on its size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/Verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    swarm::Verdict refused;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<swarm::Replay> replay = swarm::checkRecording(bytes, refused);
    if (!replay && (!refused.refusal || refused.detail.empty())) std::abort();
    if (replay && (replay->start.rules != swarm::kRulesVersion ||
                   replay->frames - std::min(replay->frames, replay->start.firstFrame()) > swarm::kLongestVerifiedGame))
        std::abort();
    return 0;
}
