#include "platform/sdl/GpuWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/Shading.h"

namespace platform::sdl {

namespace {
// Pages of a side every graphics card takes. A field of 100 spiders fills two at 1080 x 1920, and
// a beam burning through them one at 540 x 960; six leave room for larger screens.
constexpr int kAtlasPageSide = 2048;
constexpr int kAtlasPages = 6;
// The light's falloff is smooth: this many texels across, stretched over the light's disc, draw it
// within a level of the per-pixel falloff.
constexpr int kLightSide = 128;

SDL_Color premultiplied(draw::Rgba8 c) {
    const auto times = [a = c.a](std::uint8_t v) { return static_cast<std::uint8_t>((v * a + 127) / 255); };
    return {times(c.r), times(c.g), times(c.b), c.a};
}
}  // namespace

std::size_t GpuWorld::LookHash::operator()(const Look& l) const {
    return std::hash<const void*>()(l.picture) ^ (static_cast<std::size_t>(l.bucket) * 0x9e3779b97f4a7c15u) ^
           (static_cast<std::size_t>(l.step + 64) << 48);
}

// The atlas holds premultiplied texels, as the compositor does, so edges filter alike.
SDL_BlendMode GpuWorld::overMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

SDL_BlendMode GpuWorld::addingMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

bool GpuWorld::supported(SDL_Renderer* renderer) {
    SDL_Texture* probe = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!probe) return false;
    const bool ok = SDL_SetTextureBlendMode(probe, overMode()) == 0 && SDL_SetTextureBlendMode(probe, addingMode()) == 0;
    SDL_DestroyTexture(probe);
    return ok;
}

GpuWorld::GpuWorld(SDL_Renderer* renderer, SvgPictures& svg)
    : renderer_(renderer), svg_(svg), atlas_(renderer, kAtlasPageSide, kAtlasPages) {}

GpuWorld::~GpuWorld() { dropTextures(); }

void GpuWorld::dropTextures() {
    atlas_.dropTextures();
    looks_.clear();
    if (light_) SDL_DestroyTexture(light_);
    light_ = nullptr;
}

SDL_Texture* GpuWorld::find(SvgPictures::Picture& picture, float scale, int step, bool rim, const Placed*& placed) {
    const int bucket = draw::scaleBucket(scale);
    const Look look{&picture, bucket, rim ? -step : step};
    auto it = looks_.find(look);
    if (it != looks_.end())
        if (SDL_Texture* texture = atlas_.texture(it->second.slot)) {
            placed = &it->second;
            return texture;
        }
    const SvgPictures::Dissolved d = svg_.dissolved(picture, scale, step);
    const Pixmap* pixmap = rim ? d.rim : d.remains;
    if (!pixmap) return nullptr;
    Placed& entry = looks_[look];
    entry = {atlas_.add(*pixmap), pixmap->width, pixmap->height};
    placed = &entry;
    return atlas_.texture(entry.slot);
}

void GpuWorld::addQuad(std::vector<Quad>& quads, SDL_Texture* texture, const Placed& placed, const draw::WorldSprite& s,
                       draw::Rgba8 tint, bool additive, const Placement& at) {
    // The quad takes in the picture's transparent frame, so its edge fades out as the compositor's does.
    const float hw = s.width / 2 + s.width / static_cast<float>(placed.width);
    const float hh = s.height / 2 + s.height / static_cast<float>(placed.height);
    const float radians = s.angle * 3.14159265358979f / 180;
    const float c = std::cos(radians), sn = std::sin(radians);
    const TextureAtlas::Slot& slot = placed.slot;
    const float left = s.flipX ? slot.u1 : slot.u0, right = s.flipX ? slot.u0 : slot.u1;
    const float top = s.flipY ? slot.v1 : slot.v0, bottom = s.flipY ? slot.v0 : slot.v1;
    const SDL_Color color = premultiplied(tint);
    const std::array<std::array<float, 4>, 4> corners{{{-hw, -hh, left, top}, {hw, -hh, right, top},
                                                       {hw, hh, right, bottom}, {-hw, hh, left, bottom}}};
    Quad& q = quads.emplace_back(Quad{texture, additive, {}});
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [u, v, tu, tv] = corners[i];
        // Counter-clockwise as seen on screen, whose y runs down.
        const float x = s.centreX + c * u + sn * v, y = s.centreY - sn * u + c * v;
        q.corners[i] = {{at.offsetX + x * at.scaleX, at.offsetY + y * at.scaleY}, color, {tu, tv}};
    }
}

void GpuWorld::drawQuads(const std::vector<Quad>& quads) {
    std::size_t first = 0;
    while (first < quads.size()) {
        const SDL_Texture* texture = quads[first].texture;
        const bool additive = quads[first].additive;
        std::size_t end = first;
        vertices_.clear();
        indices_.clear();
        for (; end < quads.size() && quads[end].texture == texture && quads[end].additive == additive; ++end) {
            const int base = static_cast<int>(vertices_.size());
            vertices_.insert(vertices_.end(), quads[end].corners.begin(), quads[end].corners.end());
            for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
        }
        SDL_SetTextureBlendMode(quads[first].texture, additive ? adding_ : over_);
        SDL_RenderGeometry(renderer_, quads[first].texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        first = end;
    }
}

SDL_Texture* GpuWorld::lightTexture(const draw::WorldLight& light) {
    const std::array<float, 5> shape{light.ambient, light.add[0], light.add[1], light.add[2],
                                     light.innerRadius / light.outerRadius};
    if (light_ && shape == lightShape_) return light_;
    if (!light_) {
        light_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kLightSide, kLightSide);
        if (!light_) return nullptr;
        SDL_SetTextureBlendMode(light_, SDL_BLENDMODE_MOD);
        SDL_SetTextureScaleMode(light_, SDL_ScaleModeLinear);
    }
    lightShape_ = shape;
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kLightSide) * kLightSide);
    const float half = kLightSide / 2.0f;
    for (int y = 0; y < kLightSide; ++y)
        for (int x = 0; x < kLightSide; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half) / half;
            const float f = draw::lightFalloff(d, shape[4], 1);
            std::uint32_t argb = 0xff000000u;
            for (int k = 0; k < 3; ++k)
                argb |= std::uint32_t{draw::toByte(light.ambient + light.add[static_cast<std::size_t>(k)] * f)} << (16 - 8 * k);
            texels[static_cast<std::size_t>(y * kLightSide + x)] = argb;
        }
    SDL_UpdateTexture(light_, nullptr, texels.data(), kLightSide * 4);
    return light_;
}

// Every pixel times the light that reaches it: the disc from its texture, ambient all around it.
void GpuWorld::drawLight(const draw::WorldLight& light, const Placement& at, Vec2 viewportSize) {
    const std::uint8_t ambient = draw::toByte(light.ambient);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_MOD);
    SDL_SetRenderDrawColor(renderer_, ambient, ambient, ambient, 255);
    SDL_Texture* disc = light.on && light.outerRadius > 0 ? lightTexture(light) : nullptr;
    if (!disc) {
        SDL_RenderFillRect(renderer_, nullptr);
        return;
    }
    const float left = at.offsetX + (light.centreX - light.outerRadius) * at.scaleX;
    const float right = at.offsetX + (light.centreX + light.outerRadius) * at.scaleX;
    const float top = at.offsetY + (light.centreY - light.outerRadius) * at.scaleY;
    const float bottom = at.offsetY + (light.centreY + light.outerRadius) * at.scaleY;
    const SDL_FRect discRect{left, top, right - left, bottom - top};
    SDL_RenderCopyF(renderer_, disc, nullptr, &discRect);
    const float w = viewportSize.x, h = viewportSize.y;
    const SDL_FRect around[4] = {{0, 0, w, top},
                                 {0, bottom, w, h - bottom},
                                 {0, top, left, bottom - top},
                                 {right, top, w - right, bottom - top}};
    for (const SDL_FRect& r : around)
        if (r.w > 0 && r.h > 0) SDL_RenderFillRectF(renderer_, &r);
}

bool GpuWorld::draw(const draw::Frame& frame, Vec2 shake) {
    const Vec2 viewportSize = frame.viewportSize;
    if (frame.worldWidth <= 0 || frame.worldHeight <= 0) return false;
    // A shake moves the whole picture, a little enlarged so that no edge comes into view.
    const float reachX = std::ceil(std::fabs(shake.x)), reachY = std::ceil(std::fabs(shake.y));
    const Placement at{shake.x - reachX, shake.y - reachY, (viewportSize.x + 2 * reachX) / static_cast<float>(frame.worldWidth),
                       (viewportSize.y + 2 * reachY) / static_cast<float>(frame.worldHeight)};

    covering_.clear();
    shining_.clear();
    for (const draw::WorldSprite& s : frame.world) {
        SvgPictures::Picture* picture = svg_.find(*frame.sprites, *s.sprite);
        if (!picture) continue;
        const float scale = s.scale();
        const Placed* placed = nullptr;
        SDL_Texture* texture = find(*picture, scale, s.dissolveStep, false, placed);
        if (!texture) continue;
        addQuad(s.emissive ? shining_ : covering_, texture, *placed, s, s.tint, s.additive, at);
        if (s.dissolveStep > 0)
            if (SDL_Texture* rim = find(*picture, scale, s.dissolveStep, true, placed))
                addQuad(shining_, rim, *placed, s, {255, 255, 255, s.tint.a}, true, at);
    }

    const draw::Rgba8 bg = frame.background;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer_, nullptr);
    drawQuads(covering_);
    if (frame.light.lit) {
        drawLight(frame.light, at, viewportSize);
        // Plain fills after it (the window's bars, a frame without a world) cover, not multiply.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }
    // The dissolve's rim and shining particles go on after the light, so they show in the dark too.
    drawQuads(shining_);
    atlas_.endFrame();
    return true;
}

}  // namespace platform::sdl
