#include "platform/web/PageRenderer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/draw/Shading.h"

namespace platform::web {

namespace {
using sdl::Canvas;
using sdl::LightMap;
using sdl::SpriteDraw;
using sdl::SpritePlan;

// A phone's viewport has millions of pixels; the world is composed on at most this many rows and
// stretched over them, while the interface keeps every pixel.
constexpr float kMostWorldRows = 1280;
constexpr double kFrameBudgetSeconds = 1.0 / 60;

std::uint32_t packRgba(draw::Rgba8 c) {
    return std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a;
}

// clang-format off
EM_JS(double, pageDrawClock, (), { return performance.now(); });
EM_JS(void, pageBeginFrame, (int x, int y, int w, int h), { SwarmPage.drawing.begin(x, y, w, h); });
// The world's ARGB words (little-endian: blue, green, red, alpha bytes) over the viewport.
EM_JS(void, pageShowWorld, (const std::uint32_t* pixels, int width, int height, float shakeX, float shakeY), {
    SwarmPage.drawing.world(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, shakeX, shakeY);
});
EM_JS(void, pageNoWorld, (), { SwarmPage.drawing.noWorld(); });
EM_JS(void, pagePanel, (float x, float y, float w, float h, unsigned rgba, float radius), {
    SwarmPage.drawing.panel(x, y, w, h, rgba >>> 0, radius);
});
EM_JS(void, pagePicture, (const char* path, float x, float y, float w, float h, float rotation, int flipX, int flipY, unsigned rgba), {
    SwarmPage.drawing.picture(UTF8ToString(path), x, y, w, h, rotation, flipX !== 0, flipY !== 0, rgba >>> 0);
});
EM_JS(void, pageText, (const char* text, float x, float y, float w, float h, int pixelSize, int bold, int align,
                       unsigned fill, unsigned outline, int outlinePixels, float alpha), {
    SwarmPage.drawing.text(UTF8ToString(text), x, y, w, h, pixelSize, bold !== 0, align, fill >>> 0, outline >>> 0,
                           outlinePixels, alpha);
});
EM_JS(void, pageMeasureText, (const char* text, int pixelSize, int bold, int outlinePixels, float* size), {
    const block = SwarmPage.drawing.measure(UTF8ToString(text), pixelSize, bold !== 0, outlinePixels);
    HEAPF32[size >> 2] = block.width;
    HEAPF32[(size >> 2) + 1] = block.height;
});
// clang-format on

// The browser's own measure of the text as the page draws it.
class PageTextMeasure final : public draw::TextMeasure {
public:
    draw::BlockSize measure(const std::string& text, const draw::TextFace& face) override {
        float size[2] = {0, 0};
        pageMeasureText(text.c_str(), face.pixelSize, face.bold, face.outlinePixels, size);
        return {size[0], size[1]};
    }
};
}  // namespace

PageRenderer::PageRenderer() : textMeasure_(std::make_unique<PageTextMeasure>()) {
    resolution_.setBudget(kFrameBudgetSeconds);
    frames_.fitTextsWith(*textMeasure_);
}

PageRenderer::~PageRenderer() = default;

void PageRenderer::draw(Engine& engine, ViewportRect viewport, Vec2 shake) {
    const double start = pageDrawClock();
    pageBeginFrame(viewport.x, viewport.y, viewport.w, viewport.h);
    if (viewport.w <= 0 || viewport.h <= 0 || !engine.hasScene()) {
        pageNoWorld();
        return;
    }
    const Vec2 viewportSize{static_cast<float>(viewport.w), static_cast<float>(viewport.h)};
    const float fit = std::min(1.0f, kMostWorldRows / viewportSize.y);
    const draw::Frame& frame = frames_.build(engine, viewportSize, fit * resolution_.scale());
    if (frame.hasWorld && composeWorld(frame)) pageShowWorld(canvas_.data(), worldWidth_, worldHeight_, shake.x, shake.y);
    else pageNoWorld();
    drawUi(frame);
    pictures_.endFrame();
    lastDrawMs_ = pageDrawClock() - start;
    resolution_.record(lastDrawMs_ / 1000);
}

bool PageRenderer::composeWorld(const draw::Frame& frame) {
    const int w = frame.worldWidth, h = frame.worldHeight;
    if (w <= 0 || h <= 0) return false;
    if (w != worldWidth_ || h != worldHeight_) {
        worldWidth_ = w;
        worldHeight_ = h;
        canvas_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        backdropKept_ = false;
    }
    plans_.clear();
    glowPlans_.clear();
    for (const draw::WorldSprite& s : frame.world) {
        const PagePictures::Look look = pictures_.look(*frame.sprites, *s.sprite, s.pictureSize, s.scale(), s.dissolveStep);
        if (!look.remains) continue;
        sdl::planWorldSprite(s, look.remains, look.rim, w, h, plans_, glowPlans_);
    }

    const draw::WorldLight& light = frame.light;
    const LightMap lightMap = sdl::lightMapOf(light);

    const draw::Rgba8 bg = frame.background;
    const std::uint32_t background = std::uint32_t{bg.r} << 16 | std::uint32_t{bg.g} << 8 | std::uint32_t{bg.b};
    Canvas canvas{w, h, canvas_.data()};
    const Backdrop backdrop{background, plans_.empty() ? SpritePlan{} : plans_.front(), pictures_.freeings()};
    const std::size_t firstSprite = plans_.empty() ? 0 : 1;
    if (backdropKept_ && backdrop == backdrop_) {
        std::copy(backdropPixels_.begin(), backdropPixels_.end(), canvas_.begin());
    } else {
        sdl::fillRows(canvas, background, 0, h);
        if (firstSprite) sdl::drawSprite(canvas, plans_.front(), 0, h);
        backdropPixels_ = canvas_;
        backdrop_ = backdrop;
        backdropKept_ = true;
    }
    for (std::size_t i = firstSprite; i < plans_.size(); ++i) sdl::drawSprite(canvas, plans_[i], 0, h);
    if (light.lit) sdl::applyLight(canvas, lightMap, 0, h);
    // The dissolve's rim and shining particles go on after the light, so they show in the dark too.
    for (const SpritePlan& p : glowPlans_) sdl::drawSprite(canvas, p, 0, h);
    return true;
}

void PageRenderer::drawUi(const draw::Frame& frame) {
    for (const draw::UiItem& item : frame.ui) {
        const draw::FloatRect& r = item.rect;
        switch (item.kind) {
            case draw::UiItem::Kind::Panel: pagePanel(r.x, r.y, r.w, r.h, packRgba(item.color), item.cornerRadius); break;
            case draw::UiItem::Kind::Picture:
                pagePicture(frame.sprites->pathOf(*item.sprite).c_str(), r.x, r.y, r.w, r.h, item.rotation, item.flipX,
                            item.flipY, packRgba(item.color));
                break;
            case draw::UiItem::Kind::Text:
                pageText(item.text->c_str(), r.x, r.y, r.w, r.h, item.pixelSize, item.bold, static_cast<int>(item.align),
                         packRgba(item.color), packRgba(item.outline), item.outlinePixels, item.alpha);
                break;
        }
    }
}

}  // namespace platform::web
