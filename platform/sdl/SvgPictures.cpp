#include "platform/sdl/SvgPictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/draw/Burn.h"
#include "platform/draw/Shading.h"

namespace platform::sdl {

using draw::bucketScale;
using draw::kDissolveSteps;
using draw::scaleBucket;

namespace {
constexpr int kMaxRasterSide = 4096;
constexpr std::uint64_t kKeepRasterFrames = 600;
constexpr std::uint64_t kKeepBurnFrames = 120;

struct Raster {
    SDL_Texture* texture = nullptr;
    std::unique_ptr<Pixmap> pixmap;
    std::uint64_t lastUsed = 0;
};

// Straight-alpha ARGB pixels of a surface, row after row.
std::vector<std::uint32_t> pixelsOf(const SDL_Surface* surface) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch),
                    surface->w, out.begin() + static_cast<std::ptrdiff_t>(y) * surface->w);
    return out;
}
}  // namespace

struct SvgPictures::Burn {
    draw::Burn pattern;
    std::array<std::unique_ptr<Pixmap>, kDissolveSteps> remains, rims;
    std::uint64_t lastUsed = 0;
};

struct SvgPictures::Picture {
    std::string path;
    std::string svg;
    SpriteRect size;
    bool missing = false;
    std::map<int, Raster> rasters;
    std::map<int, std::unique_ptr<Burn>> burns;
};

SvgPictures::SvgPictures(SDL_Renderer* renderer) : renderer_(renderer) {}

SvgPictures::~SvgPictures() { dropTextures(); }

SvgPictures::Picture* SvgPictures::find(const Sprites& sprites, const std::string& sprite) {
    auto it = pictures_.find(sprite);
    if (it == pictures_.end()) {
        auto picture = std::make_unique<Picture>();
        picture->path = sprites.pathOf(sprite);
        std::ifstream in(picture->path, std::ios::binary);
        picture->svg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        picture->size = sprites.rect(sprite);
        if (picture->svg.empty() || picture->size.width <= 0 || picture->size.height <= 0) {
            std::fprintf(stderr, "sprite missing or unreadable: %s\n", picture->path.c_str());
            picture->missing = true;
        }
        it = pictures_.emplace(sprite, std::move(picture)).first;
    }
    return it->second->missing ? nullptr : it->second.get();
}

SpriteRect SvgPictures::size(const Picture& picture) { return picture.size; }

SDL_Surface* SvgPictures::rasterise(Picture& picture, int bucket) const {
    const float longSide = std::max(picture.size.width, picture.size.height);
    const float scale = std::min(bucketScale(bucket), kMaxRasterSide / longSide);
    const int w = std::max(1, static_cast<int>(std::ceil(picture.size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(picture.size.height * scale)));
    SDL_RWops* rw = SDL_RWFromConstMem(picture.svg.data(), static_cast<int>(picture.svg.size()));
    SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    SDL_Surface* surface = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    if (!surface) {
        std::fprintf(stderr, "sprite could not be drawn: %s (%s)\n", picture.path.c_str(), SDL_GetError());
        picture.missing = true;
    }
    return surface;
}

SDL_Texture* SvgPictures::texture(Picture& picture, float scale) {
    const int bucket = scaleBucket(scale);
    Raster& raster = picture.rasters[bucket];
    raster.lastUsed = frame_;
    if (raster.texture) return raster.texture;
    SDL_Surface* surface = rasterise(picture, bucket);
    if (!surface) return nullptr;
    raster.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (raster.texture) {
        SDL_SetTextureBlendMode(raster.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(raster.texture, SDL_ScaleModeLinear);
    }
    return raster.texture;
}

const Pixmap* SvgPictures::pixmap(Picture& picture, float scale) {
    const int bucket = scaleBucket(scale);
    Raster& raster = picture.rasters[bucket];
    raster.lastUsed = frame_;
    if (raster.pixmap) return raster.pixmap.get();
    SDL_Surface* surface = rasterise(picture, bucket);
    if (!surface) return nullptr;
    const std::vector<std::uint32_t> pixels = pixelsOf(surface);
    raster.pixmap = std::make_unique<Pixmap>(Pixmap::fromStraight(pixels.data(), surface->w, surface->h, surface->w));
    SDL_FreeSurface(surface);
    return raster.pixmap.get();
}

SvgPictures::Burn& SvgPictures::burnFor(Picture& picture, int bucket) {
    auto& slot = picture.burns[bucket];
    if (slot) return *slot;
    slot = std::make_unique<Burn>();
    Burn& burn = *slot;
    SDL_Surface* surface = rasterise(picture, bucket);
    if (!surface) return burn;
    burn.pattern = draw::Burn(pixelsOf(surface), surface->w, surface->h, picture.size);
    SDL_FreeSurface(surface);
    return burn;
}

SvgPictures::Dissolved SvgPictures::dissolved(Picture& picture, float scale, int step) {
    if (step <= 0) return {pixmap(picture, scale), nullptr};
    if (step >= kDissolveSteps) return {};
    Burn& burn = burnFor(picture, scaleBucket(scale));
    burn.lastUsed = frame_;
    const auto index = static_cast<std::size_t>(step);
    if (burn.remains[index] || burn.pattern.empty()) return {burn.remains[index].get(), burn.rims[index].get()};
    std::vector<std::uint32_t> remains, rim;
    burn.pattern.at(step, remains, rim);
    const int w = burn.pattern.width(), h = burn.pattern.height();
    burn.remains[index] = std::make_unique<Pixmap>(Pixmap::fromStraight(remains.data(), w, h, w));
    burn.rims[index] = std::make_unique<Pixmap>(Pixmap::fromStraight(rim.data(), w, h, w));
    return {burn.remains[index].get(), burn.rims[index].get()};
}

void SvgPictures::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto& [name, picture] : pictures_) {
        std::erase_if(picture->rasters, [&](auto& entry) {
            if (frame_ - entry.second.lastUsed <= kKeepRasterFrames) return false;
            if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
            ++freeings_;
            return true;
        });
        std::erase_if(picture->burns, [&](auto& entry) {
            if (frame_ - entry.second->lastUsed <= kKeepBurnFrames) return false;
            ++freeings_;
            return true;
        });
    }
}

void SvgPictures::dropTextures() {
    for (auto& [name, picture] : pictures_)
        for (auto& [bucket, raster] : picture->rasters) {
            if (raster.texture) SDL_DestroyTexture(raster.texture);
            raster.texture = nullptr;
        }
}

}  // namespace platform::sdl
