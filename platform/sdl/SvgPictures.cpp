#include "platform/sdl/SvgPictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/draw/Shading.h"

namespace platform::sdl {

using draw::bucketScale;
using draw::kDissolveSteps;
using draw::scaleBucket;

namespace {
constexpr int kMaxRasterSide = 4096;
constexpr std::uint64_t kKeepRasterFrames = 600;
constexpr std::uint64_t kKeepBurnFrames = 120;
// Width of the glowing rim, as a share of the picture's area.
constexpr float kRimBand = 0.12f;

// Value noise from a hashed lattice: cheap, repeatable and smooth enough for a burn pattern.
float lattice(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float valueNoise(float x, float y) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
    const float bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xffu; }
std::uint32_t argb(float a, float r, float g, float b) {
    auto c = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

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
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // straight ARGB
    std::vector<float> rank;            // order in which each pixel burns, 0..1; -1 where transparent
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
    burn.width = surface->w;
    burn.height = surface->h;
    burn.pixels = pixelsOf(surface);
    SDL_FreeSurface(surface);

    // Noise in picture units, so every raster size of a picture burns in the same pattern.
    const float unitsPerPixel = picture.size.width / static_cast<float>(burn.width);
    const float cell = std::max(4.0f, std::min(picture.size.width, picture.size.height) / 4);
    std::vector<float> noise(burn.pixels.size());
    std::vector<std::size_t> opaque;
    for (int y = 0; y < burn.height; ++y)
        for (int x = 0; x < burn.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(burn.width) + static_cast<std::size_t>(x);
            const float u = (static_cast<float>(x) + 0.5f) * unitsPerPixel / cell;
            const float v = (static_cast<float>(y) + 0.5f) * unitsPerPixel / cell;
            noise[i] = valueNoise(u, v) + 0.5f * valueNoise(u * 2.3f + 17, v * 2.3f + 5);
            if (channel(burn.pixels[i], 24) > 0) opaque.push_back(i);
        }
    // Burn by rank rather than by raw noise, so equal steps of "_Fade" take equal bites of the picture.
    std::sort(opaque.begin(), opaque.end(), [&](std::size_t a, std::size_t b) { return noise[a] < noise[b]; });
    burn.rank.assign(burn.pixels.size(), -1);
    for (std::size_t n = 0; n < opaque.size(); ++n)
        burn.rank[opaque[n]] = static_cast<float>(n) / static_cast<float>(opaque.size());
    return burn;
}

SvgPictures::Dissolved SvgPictures::dissolved(Picture& picture, float scale, int step) {
    if (step <= 0) return {pixmap(picture, scale), nullptr};
    if (step >= kDissolveSteps) return {};
    Burn& burn = burnFor(picture, scaleBucket(scale));
    burn.lastUsed = frame_;
    const auto index = static_cast<std::size_t>(step);
    if (burn.remains[index] || burn.pixels.empty()) return {burn.remains[index].get(), burn.rims[index].get()};

    const float front = static_cast<float>(step) / kDissolveSteps;
    std::vector<std::uint32_t> remains(burn.pixels.size(), 0), rim(burn.pixels.size(), 0);
    for (std::size_t i = 0; i < burn.pixels.size(); ++i) {
        const float r = burn.rank[i];
        if (r < front) continue;
        const std::uint32_t p = burn.pixels[i];
        const auto a = static_cast<float>(channel(p, 24));
        const float heat = std::max(0.0f, 1 - (r - front) / kRimBand);  // 1 right at the burning front
        // Charred toward the front, under a rim that runs from hot orange at the front to acid green.
        const float keep = 1 - 0.75f * heat;
        remains[i] = argb(a, static_cast<float>(channel(p, 16)) * keep, static_cast<float>(channel(p, 8)) * keep,
                          static_cast<float>(channel(p, 0)) * keep);
        if (heat > 0) rim[i] = argb(a * std::sqrt(heat), 110 + 145 * heat, 255 - 115 * heat, 60 - 30 * heat);
    }
    burn.remains[index] = std::make_unique<Pixmap>(Pixmap::fromStraight(remains.data(), burn.width, burn.height, burn.width));
    burn.rims[index] = std::make_unique<Pixmap>(Pixmap::fromStraight(rim.data(), burn.width, burn.height, burn.width));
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
