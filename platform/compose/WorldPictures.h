#pragma once
// Where the world's pictures come from: each back end rasterises the SVGs its own way and keeps
// them while they are drawn; the compositor and the graphics card's batches take them from here.
#include <cstdint>
#include <string>

#include "platform/Render.h"
#include "platform/compose/Compositor.h"
#include "platform/draw/Frame.h"

namespace platform::compose {

class WorldPictures {
public:
    static constexpr int kMissing = -1;
    // The picture behind a sprite name, as a number that stays its own while this lives;
    // kMissing, after one warning, where it is missing.
    virtual int find(const Sprites& sprites, const std::string& sprite) = 0;

    // The picture at least `scale` pixels per SVG unit with `step` of the dissolve's steps burnt
    // away, and the glowing rim along the burn (null while whole). Null remains where it cannot be
    // drawn or has burnt away completely.
    struct Look {
        const Pixmap* remains = nullptr;
        const Pixmap* rim = nullptr;
    };
    virtual Look look(int picture, float scale, int step) = 0;

    // Before a frame's looks are asked for: the pictures new to it may be rasterised together.
    virtual void prepare(const draw::Frame& frame) { (void)frame; }
    // Goes up whenever a pixmap is freed: a kept pointer to one is not to be trusted across it.
    virtual std::uint64_t freeings() const = 0;

protected:
    ~WorldPictures() = default;
};

}  // namespace platform::compose
