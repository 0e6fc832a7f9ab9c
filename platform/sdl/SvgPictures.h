#pragma once
// SVG pictures rasterised at the size they are drawn and kept while in use: as textures for the
// interface, as pixmaps for the world (composed, or packed into the graphics card's atlas). A large
// picture is rasterised in bands on several threads.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>

#include "platform/Render.h"
#include "platform/compose/Compositor.h"
#include "platform/compose/WorldPictures.h"
#include "platform/sdl/BandWorkers.h"

namespace platform::sdl {

using compose::Pixmap;

class SvgPictures final : public compose::WorldPictures {
public:
    SvgPictures(SDL_Renderer* renderer, BandWorkers& workers);
    ~SvgPictures();
    SvgPictures(const SvgPictures&) = delete;
    SvgPictures& operator=(const SvgPictures&) = delete;

    struct Picture;
    // The picture behind a sprite name; null, after one warning, when its file is missing.
    Picture* picture(const Sprites& sprites, const std::string& sprite);
    int find(const Sprites& sprites, const std::string& sprite) override;
    // Its size in SVG units (100 per world unit).
    static SpriteRect size(const Picture& picture);

    // The picture rasterised at least `scale` pixels per SVG unit.
    SDL_Texture* texture(Picture& picture, float scale);
    const Pixmap* pixmap(Picture& picture, float scale);
    // Rasterises the pixmaps of these (picture, scale) pairs not yet kept, several at once: a frame
    // that shows many new pictures (the first) waits for the slowest thread rather than for all.
    void preparePixmaps(const std::vector<std::pair<Picture*, float>>& wanted);

    // The picture with `step` of kDissolveSteps burnt away: what is left, and the glowing rim along
    // the burn, meant to be added on top. Both null once it has burnt away completely.
    Look dissolved(Picture& picture, float scale, int step);
    Look look(int picture, float scale, int step) override;
    // The frame's world pictures not yet kept are rasterised together.
    void prepare(const draw::Frame& frame) override;

    // Frees what has not been drawn for a while where the pictures kept grow too many; call once per frame.
    void endFrame();
    // Goes up whenever a pixmap is freed: a kept pointer to one is not to be trusted across it.
    std::uint64_t freeings() const override { return freeings_; }
    // Every texture is gone with a reset render device.
    void dropTextures();

    struct Burn;

private:
    SDL_Surface* rasterise(Picture& picture, int bucket) const;
    // Null on failure, with nothing said or marked: safe on any thread. `banded`: on the band workers.
    SDL_Surface* rasteriseQuietly(const Picture& picture, int bucket, bool banded) const;
    static int rasterSide(const Picture& picture, int bucket, bool height);
    Burn& burnFor(Picture& picture, int bucket);

    SDL_Renderer* renderer_;
    BandWorkers& workers_;
    std::unordered_map<std::string, std::unique_ptr<Picture>> pictures_;
    std::vector<Picture*> byNumber_;  // as find() numbers them
    std::vector<std::pair<Picture*, float>> wanted_;  // this frame's, kept to spare the allocation
    std::uint64_t frame_ = 0;
    std::uint64_t freeings_ = 0;
};

}  // namespace platform::sdl
