#pragma once
// The world drawn by the graphics card through SDL's renderer: every picture lives in a texture
// atlas, the sprites and particles go as batches of textured quads, the light is a texture that
// multiplies what lies under it. Draws what the compositor composes, within rounding.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/Math.h"
#include "platform/draw/Frame.h"
#include "platform/sdl/SvgPictures.h"
#include "platform/sdl/TextureAtlas.h"

namespace platform::sdl {

class GpuWorld {
public:
    // Whether the renderer has the blend modes the world needs (SDL's software renderer has not).
    static bool supported(SDL_Renderer* renderer);

    GpuWorld(SDL_Renderer* renderer, SvgPictures& svg);
    ~GpuWorld();
    GpuWorld(const GpuWorld&) = delete;
    GpuWorld& operator=(const GpuWorld&) = delete;

    // Draws the frame's world over the current render target, which covers the viewport exactly;
    // false where nothing could be drawn. `shake` (viewport pixels) moves the world.
    bool draw(const draw::Frame& frame, Vec2 shake);
    void dropTextures();

private:
    // One rasterised look of a picture: whole (0), burnt away by a dissolve step (1..), or that
    // step's glowing rim (-1..).
    struct Look {
        const SvgPictures::Picture* picture;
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
        SDL_Texture* texture;
        bool additive;
        std::array<SDL_Vertex, 4> corners;
    };
    // Where the world's pixels land in the viewport.
    struct Placement {
        float offsetX, offsetY, scaleX, scaleY;
    };

    // The atlas's texture for the look, rasterised and packed in on first use; null where it cannot be.
    SDL_Texture* find(SvgPictures::Picture& picture, float scale, int step, bool rim, const Placed*& placed);
    void addQuad(std::vector<Quad>& quads, SDL_Texture* texture, const Placed& placed, const draw::WorldSprite& s,
                 draw::Rgba8 tint, bool additive, const Placement& at);
    void drawQuads(const std::vector<Quad>& quads);
    void drawLight(const draw::WorldLight& light, const Placement& at, Vec2 viewportSize);
    SDL_Texture* lightTexture(const draw::WorldLight& light);

    SDL_Renderer* renderer_;
    SvgPictures& svg_;
    TextureAtlas atlas_;
    std::unordered_map<Look, Placed, LookHash> looks_;
    std::vector<Quad> covering_, shining_;  // under the light, and over it
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* light_ = nullptr;
    std::array<float, 5> lightShape_{};  // what the light texture was made for
    SDL_BlendMode over_ = overMode(), adding_ = addingMode();
    static SDL_BlendMode overMode();
    static SDL_BlendMode addingMode();
};

}  // namespace platform::sdl
