#include "platform/compose/WorldCompositor.h"

#include <algorithm>
#include <span>

namespace platform::compose {

bool WorldCompositor::compose(const draw::Frame& frame, WorldPictures& pictures, Canvas target, int bands, const RunBands& run) {
    const int w = frame.worldWidth, h = frame.worldHeight;
    if (w <= 0 || h <= 0 || target.width != w || target.height != h) return false;
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        backdropKept_ = false;
    }
    pictures.prepare(frame);
    plans_.clear();
    glowPlans_.clear();
    for (const draw::WorldSprite& s : frame.world) {
        const int picture = pictures.find(*frame.sprites, *s.sprite);
        if (picture == WorldPictures::kMissing) continue;
        const WorldPictures::Look look = pictures.look(picture, s.scale(), s.dissolveStep);
        if (!look.remains) continue;
        planWorldSprite(s, look.remains, look.rim, w, h, plans_, glowPlans_);
    }

    const bool lit = frame.light.lit;
    const LightMap lightMap = lightMapOf(frame.light);
    const draw::Rgba8 bg = frame.background;
    const std::uint32_t background = std::uint32_t{bg.r} << 16 | std::uint32_t{bg.g} << 8 | std::uint32_t{bg.b};
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const std::span<std::uint32_t> canvas(target.pixels, pixels);
    const Backdrop backdrop{background, plans_.empty() ? SpritePlan{} : plans_.front(), pictures.freeings()};
    const bool backdropKept = backdropKept_ && backdrop == backdrop_;
    backdropPixels_.resize(pixels);
    const std::size_t firstSprite = plans_.empty() ? 0 : 1;
    bands = std::max(1, bands);
    const int rowsPerBand = (h + bands - 1) / bands;
    run(bands, [&](int band) {
        const int top = band * rowsPerBand, bottom = std::min(h, top + rowsPerBand);
        if (top >= bottom) return;
        const auto rows = [&](std::span<std::uint32_t> all) {
            return all.subspan(static_cast<std::size_t>(top) * static_cast<std::size_t>(w),
                               static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(w));
        };
        if (backdropKept) {
            const std::span<std::uint32_t> kept = rows(backdropPixels_);
            std::copy(kept.begin(), kept.end(), rows(canvas).begin());
        } else {
            fillRows(target, background, top, bottom);
            if (firstSprite) drawSprite(target, plans_.front(), top, bottom);
            const std::span<std::uint32_t> drawn = rows(canvas);
            std::copy(drawn.begin(), drawn.end(), rows(backdropPixels_).begin());
        }
        for (std::size_t i = firstSprite; i < plans_.size(); ++i) drawSprite(target, plans_[i], top, bottom);
        if (lit) applyLight(target, lightMap, top, bottom);
        // The dissolve's rim and shining particles go on after the light, so they show in the dark too.
        for (const SpritePlan& p : glowPlans_) drawSprite(target, p, top, bottom);
    });
    backdrop_ = backdrop;
    backdropKept_ = true;
    return true;
}

}  // namespace platform::compose
