#include "platform/compose/WorldBatches.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/Shading.h"

namespace platform::compose {

namespace {
draw::Rgba8 premultiplied(draw::Rgba8 c) {
    const auto times = [a = c.a](std::uint8_t v) { return static_cast<std::uint8_t>((v * a + 127) / 255); };
    return {times(c.r), times(c.g), times(c.b), c.a};
}
}  // namespace

std::size_t WorldBatches::LookHash::operator()(const Look& l) const {
    const std::uint64_t mixed = static_cast<std::uint64_t>(l.picture) * 0x9e3779b97f4a7c15u ^
                                (static_cast<std::uint64_t>(l.bucket + 1024) << 20) ^ (static_cast<std::uint64_t>(l.step + 64) << 40);
    return static_cast<std::size_t>(mixed ^ mixed >> 32);
}

WorldBatches::WorldBatches(WorldPictures& pictures, AtlasPages& pages)
    : pictures_(pictures), atlas_(pages, kAtlasPageSide, kAtlasPages) {}

void WorldBatches::dropTextures() {
    atlas_.drop();
    looks_.clear();
    lightTexels_.clear();
    ++lightVersion_;
}

const WorldBatches::Placed* WorldBatches::find(int picture, const draw::WorldSprite& s, bool rim) {
    const int step = s.dissolveStep;
    const Look look{picture, draw::scaleBucket(s.scale()), rim ? -step : step};
    auto it = looks_.find(look);
    if (it != looks_.end() && atlas_.page(it->second.slot) >= 0) return &it->second;
    const WorldPictures::Look made = pictures_.look(picture, s.scale(), s.dissolveStep);
    const Pixmap* pixmap = rim ? made.rim : made.remains;
    if (!pixmap) return nullptr;
    Placed& entry = looks_[look];
    entry = {atlas_.add(*pixmap), pixmap->width, pixmap->height};
    return atlas_.page(entry.slot) >= 0 ? &entry : nullptr;
}

void WorldBatches::addQuad(std::vector<Quad>& quads, const Placed& placed, const draw::WorldSprite& s, draw::Rgba8 tint,
                           bool additive, const Placement& at) {
    // The quad takes in the picture's transparent frame, so its edge fades out as the compositor's does.
    const float hw = s.width / 2 + s.width / static_cast<float>(placed.width);
    const float hh = s.height / 2 + s.height / static_cast<float>(placed.height);
    const float radians = s.angle * 3.14159265358979f / 180;
    const float c = std::cos(radians), sn = std::sin(radians);
    const TextureAtlas::Slot& slot = placed.slot;
    const float left = s.flipX ? slot.u1 : slot.u0, right = s.flipX ? slot.u0 : slot.u1;
    const float top = s.flipY ? slot.v1 : slot.v0, bottom = s.flipY ? slot.v0 : slot.v1;
    const draw::Rgba8 color = premultiplied(tint);
    const std::array<std::array<float, 4>, 4> corners{{{-hw, -hh, left, top}, {hw, -hh, right, top},
                                                       {hw, hh, right, bottom}, {-hw, hh, left, bottom}}};
    Quad& q = quads.emplace_back(Quad{slot.place.page, additive, {}});
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [u, v, tu, tv] = corners[i];
        // Counter-clockwise as seen on screen, whose y runs down.
        const float x = s.centreX + c * u + sn * v, y = s.centreY - sn * u + c * v;
        q.corners[i] = {at.offsetX + x * at.scaleX, at.offsetY + y * at.scaleY, color, tu, tv};
    }
}

void WorldBatches::addBatches(const std::vector<Quad>& quads) {
    for (const Quad& q : quads) {
        const Batch::Blend blend = q.additive ? Batch::Blend::Add : Batch::Blend::Over;
        const int first = static_cast<int>(vertices_.size() / 4);
        vertices_.insert(vertices_.end(), q.corners.begin(), q.corners.end());
        if (!batches_.empty() && batches_.back().texture == q.page && batches_.back().blend == blend &&
            batches_.back().firstQuad + batches_.back().quads == first)
            ++batches_.back().quads;
        else
            batches_.push_back({q.page, blend, first, 1});
    }
}

void WorldBatches::makeLightTexels(const draw::WorldLight& light) {
    const float inner = light.outerRadius > 0 ? light.innerRadius / light.outerRadius : 0;
    const std::array<float, 5> shape{light.ambient, light.add[0], light.add[1], light.add[2], inner};
    if (!lightTexels_.empty() && shape == lightShape_) return;
    // The falloff over the disc changes only with the radii's ratio; the colours, which a pulsing
    // or flickering light changes every frame, are a few multiplications from it.
    if (falloff_.empty() || inner != lightShape_[4]) {
        falloff_.resize(static_cast<std::size_t>(kLightSide) * kLightSide);
        const float half = kLightSide / 2.0f;
        for (int y = 0; y < kLightSide; ++y)
            for (int x = 0; x < kLightSide; ++x) {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half) / half;
                falloff_[static_cast<std::size_t>(y * kLightSide + x)] = draw::lightFalloff(d, inner, 1);
            }
    }
    lightShape_ = shape;
    ++lightVersion_;
    lightTexels_.resize(falloff_.size());
    for (std::size_t i = 0; i < falloff_.size(); ++i) {
        std::uint32_t argb = 0xff000000u;
        for (int k = 0; k < 3; ++k)
            argb |= std::uint32_t{draw::toByte(light.ambient + light.add[static_cast<std::size_t>(k)] * falloff_[i])} << (16 - 8 * k);
        lightTexels_[i] = argb;
    }
}

void WorldBatches::addLightQuad(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1) {
    if (right <= left || bottom <= top) return;
    const draw::Rgba8 white{};
    vertices_.insert(vertices_.end(), {{left, top, white, u0, v0}, {right, top, white, u1, v0},
                                       {right, bottom, white, u1, v1}, {left, bottom, white, u0, v1}});
    Batch& light = batches_.back();
    ++light.quads;
}

// Every pixel times the light that reaches it: the disc from the light's texture, ambient all
// around it, which is what the texture's corner texel holds.
void WorldBatches::addLight(const draw::WorldLight& light, const Placement& at, Vec2 viewportSize) {
    makeLightTexels(light);
    batches_.push_back({Batch::kLight, Batch::Blend::Multiply, static_cast<int>(vertices_.size() / 4), 0});
    const float corner = 0.5f / kLightSide;
    const float w = viewportSize.x, h = viewportSize.y;
    if (!light.on || light.outerRadius <= 0) {
        addLightQuad(0, 0, w, h, corner, corner, corner, corner);
        return;
    }
    const float left = at.offsetX + (light.centreX - light.outerRadius) * at.scaleX;
    const float right = at.offsetX + (light.centreX + light.outerRadius) * at.scaleX;
    const float top = at.offsetY + (light.centreY - light.outerRadius) * at.scaleY;
    const float bottom = at.offsetY + (light.centreY + light.outerRadius) * at.scaleY;
    addLightQuad(left, top, right, bottom, 0, 0, 1, 1);
    addLightQuad(0, 0, w, top, corner, corner, corner, corner);
    addLightQuad(0, bottom, w, h, corner, corner, corner, corner);
    addLightQuad(0, top, left, bottom, corner, corner, corner, corner);
    addLightQuad(right, top, w, bottom, corner, corner, corner, corner);
}

bool WorldBatches::plan(const draw::Frame& frame, Vec2 shake) {
    vertices_.clear();
    batches_.clear();
    const Vec2 viewportSize = frame.viewportSize;
    if (frame.worldWidth <= 0 || frame.worldHeight <= 0) return false;
    // A shake moves the whole picture, a little enlarged so that no edge comes into view.
    const float reachX = std::ceil(std::fabs(shake.x)), reachY = std::ceil(std::fabs(shake.y));
    const Placement at{shake.x - reachX, shake.y - reachY, (viewportSize.x + 2 * reachX) / static_cast<float>(frame.worldWidth),
                       (viewportSize.y + 2 * reachY) / static_cast<float>(frame.worldHeight)};

    covering_.clear();
    shining_.clear();
    for (const draw::WorldSprite& s : frame.world) {
        const int picture = pictures_.find(*frame.sprites, *s.sprite);
        if (picture == WorldPictures::kMissing) continue;
        const Placed* placed = find(picture, s, false);
        if (!placed) continue;
        addQuad(s.emissive ? shining_ : covering_, *placed, s, s.tint, s.additive, at);
        if (s.dissolveStep > 0)
            if (const Placed* rim = find(picture, s, true)) addQuad(shining_, *rim, s, {255, 255, 255, s.tint.a}, true, at);
    }
    addBatches(covering_);
    if (frame.light.lit) addLight(frame.light, at, viewportSize);
    // The dissolve's rim and shining particles go on after the light, so they show in the dark too.
    addBatches(shining_);
    atlas_.endFrame();
    return true;
}

}  // namespace platform::compose
