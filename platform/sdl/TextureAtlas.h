#pragma once
// Pictures packed into a few large textures, so that a whole crowd of sprites goes to the graphics
// card in a handful of draw calls. When every page is full the one least recently drawn from is
// emptied and packed afresh.
#include <cstdint>
#include <vector>

#include <SDL.h>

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
        int page = -1;
        std::uint64_t generation = 0;  // of the page when the picture went in
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    // Copies the pixmap in; an empty slot (page -1) where it cannot go in this frame.
    Slot add(const Pixmap& pixmap);
    // The slot's texture, or null once its page has been emptied since; marks the page as drawn from.
    SDL_Texture* texture(const Slot& slot);
    // Call once per frame, after drawing: a page drawn from this frame is never emptied in it.
    void endFrame() { ++frame_; }
    void dropTextures();

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::vector<Shelf> shelves;
        int bottom = 0;  // below the last shelf
        std::uint64_t generation = 0;
        std::uint64_t lastUsed = 0;
    };

    // The place for a block of `w` x `h` texels on the page, or false.
    static bool place(Page& page, int w, int h, int& x, int& y);
    bool openPage(int width, int height);
    void empty(Page& page);

    SDL_Renderer* renderer_;
    int pageSide_;
    int maxSide_;
    int maxPages_;
    std::vector<Page> pages_;
    std::vector<std::uint32_t> upload_;
    std::uint64_t frame_ = 1;
    std::uint64_t generations_ = 0;  // never reused, so no slot outlives its page
};

}  // namespace platform::sdl
