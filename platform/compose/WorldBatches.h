#pragma once
// The world as the graphics card draws it, for every back end that has one: each picture in a
// texture atlas, the sprites and particles as batches of textured quads per page and blend mode,
// then the light, a falloff texture multiplied over the world, then what shines by itself. A back
// end only makes the textures and draws the batches in order. Draws what the compositor composes,
// within rounding.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/compose/TextureAtlas.h"
#include "platform/compose/WorldPictures.h"
#include "platform/draw/Frame.h"

namespace platform::compose {

// A corner of a quad: viewport pixels (origin top-left, y down), its premultiplied colour, which
// multiplies the texels, and where it samples its texture. The layout is SDL_Vertex's.
struct Vertex {
    float x = 0, y = 0;
    draw::Rgba8 color;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 20, "a vertex is handed to the graphics library as it is");

struct Batch {
    static constexpr int kLight = -1;  // the light's texture instead of an atlas page
    // Over: premultiplied source over the world; Add: colours added, the world's alpha kept;
    // Multiply: the world's colours times the source's.
    enum class Blend { Over, Add, Multiply };
    int texture = 0;  // the atlas page, or kLight
    Blend blend = Blend::Over;
    int firstQuad = 0, quads = 0;  // four vertices a quad
};

class WorldBatches {
public:
    // Pages of a side every graphics card takes. A field of 100 spiders fills two at 1080 x 1920,
    // and a beam burning through them one at 540 x 960; six leave room for larger screens.
    static constexpr int kAtlasPageSide = 2048;
    static constexpr int kAtlasPages = 6;
    // The light's falloff is smooth: this many texels across, stretched over the light's disc,
    // draw it within a level of the per-pixel falloff.
    static constexpr int kLightSide = 128;
    // Indices of a quad's two triangles, and the most quads one draw call of 16-bit indices takes.
    static constexpr std::array<int, 6> kQuadCorners{0, 1, 2, 0, 2, 3};
    static constexpr int kMostQuadsPerDraw = 65536 / 4;

    WorldBatches(WorldPictures& pictures, AtlasPages& pages);

    // Plans the frame's world over the whole viewport, moved by `shake` viewport pixels; false
    // where it has none.
    bool plan(const draw::Frame& frame, Vec2 shake);
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Batch>& batches() const { return batches_; }  // in drawing order
    // The light's texture, kLightSide texels a side, opaque ARGB; its version changes with its texels.
    const std::vector<std::uint32_t>& lightTexels() const { return lightTexels_; }
    std::uint64_t lightVersion() const { return lightVersion_; }
    // Every texture is gone (a reset render device): pages and pictures are made again as needed.
    void dropTextures();

private:
    // One rasterised look of a picture: whole (0), burnt away by a dissolve step (1..), or that
    // step's glowing rim (-1..).
    struct Look {
        int picture;
        int bucket;
        int step;
        bool operator==(const Look&) const = default;
    };
    struct LookHash {
        std::size_t operator()(const Look& l) const;
    };
    struct Placed {
        TextureAtlas::Slot slot;
        int width = 0, height = 0;  // the picture's texels, without the frame
    };
    struct Quad {
        int page;
        bool additive;
        std::array<Vertex, 4> corners;
    };
    // Where the world's pixels land in the viewport.
    struct Placement {
        float offsetX, offsetY, scaleX, scaleY;
    };

    // Where the look lies in the atlas, rasterised and packed in on first use; null where it cannot be.
    const Placed* find(int picture, const draw::WorldSprite& s, bool rim);
    static void addQuad(std::vector<Quad>& quads, const Placed& placed, const draw::WorldSprite& s, draw::Rgba8 tint,
                        bool additive, const Placement& at);
    // Consecutive quads of one page and blend go as one batch.
    void addBatches(const std::vector<Quad>& quads);
    void addLight(const draw::WorldLight& light, const Placement& at, Vec2 viewportSize);
    void addLightQuad(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1);
    void makeLightTexels(const draw::WorldLight& light);

    WorldPictures& pictures_;
    TextureAtlas atlas_;
    std::unordered_map<Look, Placed, LookHash> looks_;
    std::vector<Quad> covering_, shining_;  // under the light, and over it
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<std::uint32_t> lightTexels_;
    std::vector<float> falloff_;  // 0..1 over the light's texture
    std::array<float, 5> lightShape_{};  // what the light's texels were made for
    std::uint64_t lightVersion_ = 0;
};

}  // namespace platform::compose
