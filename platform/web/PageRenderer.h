#pragma once
// Draws a frame on the page from the draw list: the lit world composed on the CPU, as the window
// composes it, and shown on the page's world canvas (WebGL where there is one, else 2D); the
// interface drawn over it on a 2D canvas by the browser, with its own text and SVG drawing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/draw/FrameBuilder.h"
#include "platform/compose/Compositor.h"
#include "platform/compose/WorldResolution.h"
#include "platform/web/PagePictures.h"

namespace platform {
class Engine;
}

namespace platform::web {

struct ViewportRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class PageRenderer {
public:
    PageRenderer();
    ~PageRenderer();

    // The scene within `viewport` of the page's canvas, bars around it; `shake` moves the world
    // (not the interface) by that many pixels.
    void draw(Engine& engine, ViewportRect viewport, Vec2 shake);
    // How far a full-strength shake moves the world on a viewport `height` pixels high.
    static float shakePixels(float height) { return 7 * height / 960; }
    // Milliseconds the last frame's drawing took, the page's part included.
    double lastDrawMs() const { return lastDrawMs_; }

private:
    // False where there is no world to show.
    bool composeWorld(const draw::Frame& frame);
    void drawUi(const draw::Frame& frame);

    std::unique_ptr<draw::TextMeasure> textMeasure_;
    draw::FrameBuilder frames_;
    PagePictures pictures_;
    sdl::WorldResolution resolution_;
    std::vector<sdl::SpritePlan> plans_, glowPlans_;
    std::vector<std::uint32_t> canvas_;
    int worldWidth_ = 0, worldHeight_ = 0;
    // The clear colour with the lowest picture (the field's background) on it, as last composed:
    // it seldom changes, and copying it in is much cheaper than sampling it again.
    struct Backdrop {
        std::uint32_t clear = 0;
        sdl::SpritePlan first;
        std::uint64_t freeings = 0;
        bool operator==(const Backdrop&) const = default;
    };
    Backdrop backdrop_;
    bool backdropKept_ = false;
    std::vector<std::uint32_t> backdropPixels_;
    double lastDrawMs_ = 0;
};

}  // namespace platform::web
