#pragma once
// A picture burning away in steps: what is left of it at each step, and the glowing rim along the
// burning front. Free of any graphics library, so every way of drawing shows the same burn.
#include <cstdint>
#include <vector>

#include "platform/Render.h"

namespace platform::draw {

class Burn {
public:
    Burn() = default;
    // The picture as straight-alpha ARGB rows, drawn from `pictureSize` SVG units.
    Burn(std::vector<std::uint32_t> pixels, int width, int height, SpriteRect pictureSize);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    // Straight-alpha ARGB of the picture with `step` of kDissolveSteps burnt away, and of the rim.
    void at(int step, std::vector<std::uint32_t>& remains, std::vector<std::uint32_t>& rim) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<float> rank_;  // order in which each pixel burns, 0..1; -1 where transparent
};

}  // namespace platform::draw
