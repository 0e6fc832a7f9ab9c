#include "platform/draw/Burn.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/Shading.h"

namespace platform::draw {

namespace {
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
}  // namespace

Burn::Burn(std::vector<std::uint32_t> pixels, int width, int height, SpriteRect pictureSize)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    if (width_ <= 0 || height_ <= 0 || pixels_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
        pixels_.clear();
        return;
    }
    // Noise in picture units, so every raster size of a picture burns in the same pattern.
    const float unitsPerPixel = pictureSize.width / static_cast<float>(width_);
    const float cell = std::max(4.0f, std::min(pictureSize.width, pictureSize.height) / 4);
    std::vector<float> noise(pixels_.size());
    std::vector<std::size_t> opaque;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
            const float u = (static_cast<float>(x) + 0.5f) * unitsPerPixel / cell;
            const float v = (static_cast<float>(y) + 0.5f) * unitsPerPixel / cell;
            noise[i] = valueNoise(u, v) + 0.5f * valueNoise(u * 2.3f + 17, v * 2.3f + 5);
            if (channel(pixels_[i], 24) > 0) opaque.push_back(i);
        }
    // Burn by rank rather than by raw noise, so equal steps of "_Fade" take equal bites of the picture.
    std::sort(opaque.begin(), opaque.end(), [&](std::size_t a, std::size_t b) { return noise[a] < noise[b]; });
    rank_.assign(pixels_.size(), -1);
    for (std::size_t n = 0; n < opaque.size(); ++n) rank_[opaque[n]] = static_cast<float>(n) / static_cast<float>(opaque.size());
}

void Burn::at(int step, std::vector<std::uint32_t>& remains, std::vector<std::uint32_t>& rim) const {
    const float front = static_cast<float>(step) / kDissolveSteps;
    remains.assign(pixels_.size(), 0);
    rim.assign(pixels_.size(), 0);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const float r = rank_[i];
        if (r < front) continue;
        const std::uint32_t p = pixels_[i];
        const auto a = static_cast<float>(channel(p, 24));
        const float heat = std::max(0.0f, 1 - (r - front) / kRimBand);  // 1 right at the burning front
        // Charred toward the front, under a rim that runs from hot orange at the front to acid green.
        const float keep = 1 - 0.75f * heat;
        remains[i] = argb(a, static_cast<float>(channel(p, 16)) * keep, static_cast<float>(channel(p, 8)) * keep,
                          static_cast<float>(channel(p, 0)) * keep);
        if (heat > 0) rim[i] = argb(a * std::sqrt(heat), 110 + 145 * heat, 255 - 115 * heat, 60 - 30 * heat);
    }
}

}  // namespace platform::draw
