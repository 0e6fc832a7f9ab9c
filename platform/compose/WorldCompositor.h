#pragma once
// The world composed on the CPU, for every back end: the sprites and particles, the light over
// them, then what shines by itself, into one opaque picture. Rows can be composed in bands on
// several threads; every pixel gets the same operations in the same order however they are split.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/compose/Compositor.h"
#include "platform/compose/WorldPictures.h"
#include "platform/draw/Frame.h"

namespace platform::compose {

class WorldCompositor {
public:
    // Runs job(band) for every band in [0, bands) and returns once all are done.
    using RunBands = std::function<void(int bands, const std::function<void(int)>& job)>;

    // Composes the frame's world onto `target`, frame.worldWidth x frame.worldHeight pixels, in
    // `bands` bands of rows; false where there is no world.
    bool compose(const draw::Frame& frame, WorldPictures& pictures, Canvas target, int bands, const RunBands& run);

private:
    std::vector<SpritePlan> plans_, glowPlans_;
    int width_ = 0, height_ = 0;
    // The clear colour with the lowest picture (the field's background) on it, as last composed:
    // it seldom changes, and copying it in is much cheaper than sampling it again.
    struct Backdrop {
        std::uint32_t clear = 0;
        SpritePlan first;
        std::uint64_t freeings = 0;
        bool operator==(const Backdrop&) const = default;
    };
    Backdrop backdrop_;
    bool backdropKept_ = false;
    std::vector<std::uint32_t> backdropPixels_;
};

}  // namespace platform::compose
