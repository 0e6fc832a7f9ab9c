#pragma once
#include <cstdint>

namespace platform {

// The clocks of the frame loop. Game time is scaled by `timeScale`; the pause sets it to 0.
struct Time {
    float deltaTime = 0;           // scaled seconds since the previous frame
    float unscaledDeltaTime = 0;   // real seconds since the previous frame
    double time = 0;               // game clock: scaled seconds since start
    double unscaledTime = 0;
    float timeScale = 1;
    std::uint64_t frameCount = 0;  // running frame counter, 1 in the first frame
};

}  // namespace platform
