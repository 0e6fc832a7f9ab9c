#pragma once
// A window's or a page's frames come jittered about the display's period (at 60 Hz, anywhere from
// 16.2 to 17.1 ms), and a game stepped by each one's own time would need a line for every frame
// in its recording: ten minutes in a window came to 400 KB. The pacer steps the game by whole
// periods of the display instead, as many as the real time since the last frame holds, carrying
// what is left over, so that the game keeps to real time within a period and its recording names
// only the frames that took longer than one.
#include <array>
#include <cstddef>

namespace swarm {

class FramePacer {
public:
    // The step for a frame that took `realSeconds`.
    float step(float realSeconds);
    // The display's period as the recent frames show it: the steps a frame usually takes.
    float period() const { return period_; }

private:
    void estimatePeriod();

    static constexpr std::size_t kFramesSeen = 61;
    std::array<float, kFramesSeen> recent_{};
    std::size_t seen_ = 0;
    float period_ = 1.0f / 60.0f;
    double owed_ = 0;  // real seconds not stepped yet; below 0 when the game is ahead
};

}  // namespace swarm
