#pragma once
// How finely the world is composed: at the viewport's full resolution while the machine keeps up,
// on fewer pixels (stretched on screen) while composing it would miss the display's refresh. The
// interface is always drawn at full resolution, so text stays crisp.
#include <algorithm>

namespace platform::compose {

class WorldResolution {
public:
    static constexpr float kFinest = 1, kCoarsest = 0.5f;
    static constexpr float kStep = 0.85f;  // of the width; the cost goes with its square
    static constexpr int kFramesPerDecision = 30;
    // Coarser above this share of the frame's time, finer where even the finer step stays below it.
    static constexpr double kCoarserAbove = 0.75, kFinerBelow = 0.6;

    // Seconds per displayed frame; 0 keeps the full resolution whatever drawing costs. `start`: the
    // scale to begin at, working finer from there where drawing leaves room; every change of scale
    // rasterises each picture anew, so a machine likely to be slow starts coarse.
    void setBudget(double seconds, float start = kFinest) {
        budget_ = seconds;
        scale_ = budget_ <= 0 ? kFinest : std::clamp(start, kCoarsest, kFinest);
    }
    // The share of the viewport's width and height the world is composed at.
    float scale() const { return scale_; }

    // After each frame: the seconds drawing it took.
    void record(double seconds) {
        spent_ += seconds;
        if (++frames_ < kFramesPerDecision) return;
        const double average = spent_ / frames_;
        spent_ = 0;
        frames_ = 0;
        if (budget_ <= 0) return;
        if (average > kCoarserAbove * budget_) scale_ = std::max(kCoarsest, scale_ * kStep);
        else if (average / (kStep * kStep) < kFinerBelow * budget_) scale_ = std::min(kFinest, scale_ / kStep);
    }

private:
    double budget_ = 0;
    double spent_ = 0;
    int frames_ = 0;
    float scale_ = kFinest;
};

}  // namespace platform::compose
