#pragma once
// Draws a frame on the page's canvas.
#include "platform/Math.h"

namespace platform {
class Engine;
}

namespace platform::web {

struct ViewportRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class PageRenderer {
public:
    // The scene within `viewport` of a canvas of `canvasSize` pixels, bars around it; `shake`
    // moves the world (not the interface) by that many pixels.
    void draw(Engine& engine, ViewportRect viewport, Vec2 canvasSize, Vec2 shake);
    // How far a full-strength shake moves the world on a viewport `height` pixels high.
    static float shakePixels(float height) { return 7 * height / 960; }
};

}  // namespace platform::web
