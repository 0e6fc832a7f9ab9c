#pragma once
// The world's SVG pictures as pixmaps for the compositor, rasterised by the browser at the size
// they are drawn and kept while in use.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Render.h"
#include "platform/draw/Burn.h"
#include "platform/draw/Shading.h"
#include "platform/compose/Compositor.h"

namespace platform::web {

using sdl::Pixmap;

class PagePictures {
public:
    // The picture `sprite` at least `scale` pixels per SVG unit, with `step` of the dissolve's
    // steps burnt away, and the glowing rim of the burn (null when whole). Null remains where the
    // picture is missing or has burnt away.
    struct Look {
        const Pixmap* remains = nullptr;
        const Pixmap* rim = nullptr;
    };
    Look look(const Sprites& sprites, const std::string& sprite, SpriteRect size, float scale, int step);

    // Frees what has not been drawn for a while; call once per frame.
    void endFrame();
    // Goes up whenever a pixmap is freed: a kept pointer to one is not to be trusted across it.
    std::uint64_t freeings() const { return freeings_; }

private:
    struct Raster {
        std::unique_ptr<Pixmap> pixmap;
        std::uint64_t lastUsed = 0;
    };
    struct Burnt {
        draw::Burn pattern;
        std::array<std::unique_ptr<Pixmap>, draw::kDissolveSteps> remains, rims;
        std::uint64_t lastUsed = 0;
    };
    struct Picture {
        std::string path;
        bool missing = false;
        std::map<int, Raster> rasters;
        std::map<int, Burnt> burns;
    };
    // Straight-alpha ARGB rows of the picture at `bucket`'s scale; empty where the browser could not draw it.
    std::vector<std::uint32_t> rasterise(Picture& picture, SpriteRect size, int bucket, int& width, int& height);

    std::unordered_map<std::string, Picture> pictures_;
    std::uint64_t frame_ = 0;
    std::uint64_t freeings_ = 0;
};

}  // namespace platform::web
