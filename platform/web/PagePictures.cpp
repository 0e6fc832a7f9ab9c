#include "platform/web/PagePictures.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::web {

namespace {
constexpr int kMaxRasterSide = 4096;
constexpr std::uint64_t kKeepRasterFrames = 600;
constexpr std::uint64_t kKeepBurnFrames = 120;

// clang-format off
// Draws the picture at `path` into `width` x `height` RGBA bytes at `out`; false where it cannot.
EM_JS(int, pageRasterise, (const char* path, int width, int height, std::uint8_t* out), {
    return SwarmPage.pictures.rasterise(UTF8ToString(path), width, height, HEAPU8, out) ? 1 : 0;
});
// clang-format on
}  // namespace

std::vector<std::uint32_t> PagePictures::rasterise(Picture& picture, SpriteRect size, int bucket, int& width, int& height) {
    const float longSide = std::max(size.width, size.height);
    const float scale = std::min(draw::bucketScale(bucket), kMaxRasterSide / longSide);
    width = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!pageRasterise(picture.path.c_str(), width, height, reinterpret_cast<std::uint8_t*>(pixels.data()))) {
        std::fprintf(stderr, "sprite could not be drawn: %s\n", picture.path.c_str());
        picture.missing = true;
        return {};
    }
    // The browser's bytes are red, green, blue, alpha; the compositor's words are ARGB.
    for (std::uint32_t& p : pixels) p = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
    return pixels;
}

PagePictures::Look PagePictures::look(const Sprites& sprites, const std::string& sprite, SpriteRect size, float scale, int step) {
    if (step >= draw::kDissolveSteps || size.width <= 0 || size.height <= 0) return {};
    auto [it, added] = pictures_.try_emplace(sprite);
    Picture& picture = it->second;
    if (added) picture.path = sprites.pathOf(sprite);
    if (picture.missing) return {};
    const int bucket = draw::scaleBucket(scale);
    int width = 0, height = 0;
    if (step <= 0) {
        Raster& raster = picture.rasters[bucket];
        raster.lastUsed = frame_;
        if (!raster.pixmap) {
            const std::vector<std::uint32_t> pixels = rasterise(picture, size, bucket, width, height);
            if (pixels.empty()) return {};
            raster.pixmap = std::make_unique<Pixmap>(Pixmap::fromStraight(pixels.data(), width, height, width));
        }
        return {raster.pixmap.get(), nullptr};
    }
    auto [burnIt, burnAdded] = picture.burns.try_emplace(bucket);
    Burnt& burnt = burnIt->second;
    burnt.lastUsed = frame_;
    if (burnAdded) {
        std::vector<std::uint32_t> pixels = rasterise(picture, size, bucket, width, height);
        if (pixels.empty()) return {};
        burnt.pattern = draw::Burn(std::move(pixels), width, height, size);
    }
    const auto index = static_cast<std::size_t>(step);
    if (!burnt.remains[index] && !burnt.pattern.empty()) {
        std::vector<std::uint32_t> remains, rim;
        burnt.pattern.at(step, remains, rim);
        const int w = burnt.pattern.width(), h = burnt.pattern.height();
        burnt.remains[index] = std::make_unique<Pixmap>(Pixmap::fromStraight(remains.data(), w, h, w));
        burnt.rims[index] = std::make_unique<Pixmap>(Pixmap::fromStraight(rim.data(), w, h, w));
    }
    return {burnt.remains[index].get(), burnt.rims[index].get()};
}

void PagePictures::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto& [name, picture] : pictures_) {
        freeings_ += std::erase_if(picture.rasters, [&](const auto& e) { return frame_ - e.second.lastUsed > kKeepRasterFrames; });
        freeings_ += std::erase_if(picture.burns, [&](const auto& e) { return frame_ - e.second.lastUsed > kKeepBurnFrames; });
    }
}

}  // namespace platform::web
