#pragma once
// Where the scene sits in the window, and how mouse and touch land on it.
// Plain arithmetic, kept apart from SDL so it can be checked without a display.
#include <algorithm>
#include <cmath>

#include "platform/Math.h"

namespace platform::compose {

// Whole output pixels, origin top-left.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest area of `aspect` (width / height) centred in an output of `width` x `height`
// pixels; the rest are bars. A scene fitted to its window fills it; after a resize the scene shows
// whole, in bars, until the next scene fits the window again.
inline PixelRect letterbox(int width, int height, double aspect) {
    if (width <= 0 || height <= 0) return {};
    if (!(aspect > 0)) return {0, 0, width, height};
    const double w = height * aspect;
    // Within half a pixel the output already has the aspect: no one-pixel bar.
    if (std::fabs(w - width) < 0.5) return {0, 0, width, height};
    if (w < width) {
        const int columns = std::max(1, static_cast<int>(std::lround(w)));
        return {(width - columns) / 2, 0, columns, height};
    }
    const int rows = std::max(1, static_cast<int>(std::lround(width / aspect)));
    return {0, (height - rows) / 2, width, rows};
}

// Mouse positions come in window points; a HiDPI output has more pixels than points.
inline Vec2 windowPointToViewport(Vec2 point, Vec2 windowSize, Vec2 outputSize, PixelRect viewport) {
    const float sx = windowSize.x > 0 ? outputSize.x / windowSize.x : 1;
    const float sy = windowSize.y > 0 ? outputSize.y / windowSize.y : 1;
    return {point.x * sx - static_cast<float>(viewport.x), point.y * sy - static_cast<float>(viewport.y)};
}

// Touches come normalised to 0..1 over the window.
inline Vec2 touchToViewport(Vec2 normalised, Vec2 outputSize, PixelRect viewport) {
    return {normalised.x * outputSize.x - static_cast<float>(viewport.x),
            normalised.y * outputSize.y - static_cast<float>(viewport.y)};
}

// A finger that comes down on a bar touches nothing of the game.
inline bool insideViewport(Vec2 point, PixelRect viewport) {
    return point.x >= 0 && point.y >= 0 && point.x < static_cast<float>(viewport.w) &&
           point.y < static_cast<float>(viewport.h);
}

}  // namespace platform::compose
