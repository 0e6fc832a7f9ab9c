#pragma once
// Pictures packed into a few large textures, so that a whole crowd of sprites goes to the graphics
// card in a handful of draw calls.
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/sdl/AtlasPacking.h"
#include "platform/sdl/Compositor.h"

namespace platform::sdl {

class TextureAtlas {
public:
    // Pages of `pageSide` texels a side (less where the renderer cannot hold one), at most `maxPages`.
    TextureAtlas(SDL_Renderer* renderer, int pageSide, int maxPages);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Where a picture lies: its framed texels, transparent frame included, in texture coordinates.
    struct Slot {
        AtlasPacking::Place place;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    // Copies the pixmap in; a slot with no place where it cannot go in this frame.
    Slot add(const Pixmap& pixmap);
    // The slot's texture, or null once its page has been emptied since; marks the page as drawn from.
    SDL_Texture* texture(const Slot& slot);
    // Call once per frame, after drawing: a page drawn from this frame is never emptied in it.
    void endFrame() { packing_.endFrame(); }
    void dropTextures();

private:
    SDL_Renderer* renderer_;
    int pageSide_;
    int maxSide_;
    int maxPages_;
    AtlasPacking packing_;
    std::vector<SDL_Texture*> textures_;  // one a page
    std::vector<std::uint32_t> upload_;
};

}  // namespace platform::sdl
