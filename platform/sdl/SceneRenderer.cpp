#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <thread>

#include <sched.h>

#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Render.h"
#include "platform/Widgets.h"
#include "platform/sdl/Shading.h"

namespace platform::sdl {

namespace {
Uint8 toByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
SDL_Color toSdl(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }
Tint toTint(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

void tint(SDL_Texture* texture, SDL_Color c) {
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
}

bool offScreen(const SpriteDraw& d, Vec2 viewportSize) {
    // Generous enough for any turn of the sprite.
    const float reach = 0.5f * std::hypot(d.width, d.height);
    return d.centreX + reach < 0 || d.centreY + reach < 0 || d.centreX - reach > viewportSize.x ||
           d.centreY - reach > viewportSize.y;
}

// Two bands a thread keep the threads busy when the sprites crowd into part of the field.
constexpr int kBandsPerThread = 2;

// The cores this process may run on: a container or CI runner often grants fewer than the machine has,
// and more threads than cores only take turns.
int helperThreads() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
    return std::clamp(cores - 1, 0, 7);
}
}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer)
    : renderer_(renderer), svg_(renderer), text_(renderer), workers_(helperThreads()) {}

SceneRenderer::~SceneRenderer() { dropTextures(); }

void SceneRenderer::dropTextures() {
    svg_.dropTextures();
    text_.dropTextures();
    if (world_) SDL_DestroyTexture(world_);
    world_ = nullptr;
    worldWidth_ = worldHeight_ = 0;
    for (auto& [radius, texture] : discs_) SDL_DestroyTexture(texture);
    discs_.clear();
}

void SceneRenderer::draw(Engine& engine, Vec2 viewportSize, Vec2 shake) {
    const Uint64 start = SDL_GetPerformanceCounter();
    Scene& scene = engine.scene();
    const Camera* camera = scene.mainCamera();
    bool worldShown = false;
    if (camera && camera->visibleHeight() > 0) {
        const float scale = resolution_.scale();
        const Vec2 worldSize{std::max(1.0f, std::round(viewportSize.x * scale)), std::max(1.0f, std::round(viewportSize.y * scale))};
        draws_.clear();
        collectSprites(engine, *camera, worldSize);
        collectParticles(engine, *camera, worldSize);
        std::sort(draws_.begin(), draws_.end(), [](const WorldDraw& a, const WorldDraw& b) {
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;
            if (a.serial != b.serial) return a.serial < b.serial;
            return a.index < b.index;
        });
        worldShown = composeWorld(scene, *camera, worldSize, viewportSize, shake);
    }
    // The world covers the viewport; without one the interface goes over black.
    if (!worldShown) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer_, nullptr);
    }
    drawUi(engine, viewportSize);
    svg_.endFrame();
    text_.endFrame();
    resolution_.record(static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency()));
}

void SceneRenderer::collectSprites(Engine& engine, const Camera& camera, Vec2 viewportSize) {
    const float pixelsPerUnit = viewportSize.y / camera.visibleHeight();
    for (SpriteRenderer* r : engine.scene().list<SpriteRenderer>()) {
        if (!r->enabled() || r->sprite.empty()) continue;
        const GameObject& o = r->object();
        if (!o.activeInHierarchy()) continue;
        int step = 0;
        if (r->material.hasFloat("_Fade")) {
            step = dissolveStep(r->material.getFloat("_Fade"));
            if (step >= kDissolveSteps) continue;
        }
        SvgPictures::Picture* picture = svg_.find(engine.sprites(), r->sprite);
        if (!picture) continue;
        const SpriteRect size = SvgPictures::size(*picture);
        const Vec2 scale = o.lossyScale();
        const Vec3 position = o.position();
        const Vec2 centre = camera.worldToScreen(position, viewportSize);
        SpriteDraw d;
        d.centreX = centre.x;
        d.centreY = centre.y;
        // Pictures are 100 SVG units to the world unit.
        d.width = size.width / 100 * std::fabs(scale.x) * pixelsPerUnit;
        d.height = size.height / 100 * std::fabs(scale.y) * pixelsPerUnit;
        if (d.width < 0.25f || d.height < 0.25f || offScreen(d, viewportSize)) continue;
        d.angle = o.rotation();
        d.flipX = scale.x < 0;
        d.flipY = scale.y < 0;
        d.tint = toTint(r->color);
        d.additive = r->additive;
        const SvgPictures::Dissolved look = svg_.dissolved(*picture, std::max(d.width / size.width, d.height / size.height), step);
        if (!look.remains) continue;
        d.pixmap = look.remains;
        draws_.push_back({r->sortingOrder, position.z, o.serial(), 0, d, look.rim, r->emissive});
    }
}

void SceneRenderer::collectParticles(Engine& engine, const Camera& camera, Vec2 viewportSize) {
    const float pixelsPerUnit = viewportSize.y / camera.visibleHeight();
    for (ParticleEmitter* e : engine.scene().list<ParticleEmitter>()) {
        const GameObject& o = e->object();
        if (e->particles().empty() || e->sprite.empty() || !o.activeInHierarchy()) continue;
        SvgPictures::Picture* picture = svg_.find(engine.sprites(), e->sprite);
        if (!picture) continue;
        const SpriteRect size = SvgPictures::size(*picture);
        const float z = o.position().z;
        std::uint32_t index = 0;
        for (const Particle& p : e->particles()) {
            ++index;
            const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1;
            Color color = p.color;
            color.a *= particleAlpha(life, e->fadeIn, e->fadeOut);
            const Vec2 centre = camera.worldToScreen({p.position.x, p.position.y, z}, viewportSize);
            SpriteDraw d;
            d.centreX = centre.x;
            d.centreY = centre.y;
            // A particle's size is the width of its picture in world units.
            d.width = particleSize(p.size, e->endSizeFactor, life) * pixelsPerUnit;
            d.height = d.width * size.height / size.width;
            if (color.a <= 0 || d.width < 0.25f || offScreen(d, viewportSize)) continue;
            d.angle = p.rotation;
            d.tint = toTint(color);
            d.additive = e->additive;
            d.pixmap = svg_.pixmap(*picture, d.width / size.width);
            if (!d.pixmap) break;
            draws_.push_back({e->sortingOrder, z, o.serial(), index, d, nullptr, e->emissive});
        }
    }
}

bool SceneRenderer::composeWorld(Scene& scene, const Camera& camera, Vec2 worldSize, Vec2 viewportSize, Vec2 shake) {
    const int w = static_cast<int>(worldSize.x), h = static_cast<int>(worldSize.y);
    if (w <= 0 || h <= 0) return false;
    if (!world_ || w != worldWidth_ || h != worldHeight_) {
        if (world_) SDL_DestroyTexture(world_);
        world_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!world_) return false;
        SDL_SetTextureBlendMode(world_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(world_, SDL_ScaleModeLinear);
        worldWidth_ = w;
        worldHeight_ = h;
        canvas_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        backdropKept_ = false;
    }
    plans_.clear();
    glowPlans_.clear();
    for (const WorldDraw& d : draws_) {
        (d.emissive ? glowPlans_ : plans_).push_back(planSprite(d.sprite, w, h));
        if (d.rim) {
            SpriteDraw rim = d.sprite;
            rim.pixmap = d.rim;
            rim.tint = {255, 255, 255, d.sprite.tint.a};
            rim.additive = true;
            glowPlans_.push_back(planSprite(rim, w, h));
        }
    }

    // A scene without a light (a menu, say) is shown as drawn; a light that is off leaves the ambient.
    const auto& lights = scene.list<Light2D>();
    const bool lit = !lights.empty();
    const Light2D* light = nullptr;
    for (const Light2D* l : lights)
        if (l->object().activeInHierarchy()) {
            light = l;
            break;
        }
    if (light && !light->enabled()) light = nullptr;
    LightMap lightMap;
    if (light) {
        const float pixelsPerUnit = worldSize.y / camera.visibleHeight();
        const Vec2 centre = camera.worldToScreen(light->object().position(), worldSize);
        const float inner = light->innerRadius * pixelsPerUnit, outer = light->outerRadius * pixelsPerUnit;
        const std::array<float, 3> add{light->color.r * light->intensity, light->color.g * light->intensity,
                                       light->color.b * light->intensity};
        lightMap = makeLightMap(kAmbientLight, add, centre.x, centre.y, outer,
                                [&](float distance) { return lightFalloff(distance, inner, outer); });
    } else if (lit) {
        lightMap = makeLightMap(kAmbientLight, {0, 0, 0}, 0, 0, 0, [](float) { return 0.0f; });
    }

    const Color bg = camera.background;
    const std::uint32_t background = Uint32{toByte(bg.r)} << 16 | Uint32{toByte(bg.g)} << 8 | Uint32{toByte(bg.b)};
    Canvas canvas{w, h, canvas_.data()};
    const Backdrop backdrop{background, plans_.empty() ? SpritePlan{} : plans_.front(), svg_.freeings()};
    const bool backdropKept = backdropKept_ && backdrop == backdrop_;
    backdropPixels_.resize(canvas_.size());
    const std::size_t firstSprite = plans_.empty() ? 0 : 1;
    const int bands = workers_.threads() * kBandsPerThread;
    const int rowsPerBand = (h + bands - 1) / bands;
    workers_.run(bands, [&](int band) {
        const int top = band * rowsPerBand, bottom = std::min(h, top + rowsPerBand);
        if (top >= bottom) return;
        const auto rows = [&](std::vector<std::uint32_t>& pixels) {
            return std::span(pixels).subspan(static_cast<std::size_t>(top) * static_cast<std::size_t>(w),
                                             static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(w));
        };
        if (backdropKept) {
            std::ranges::copy(rows(backdropPixels_), rows(canvas_).begin());
        } else {
            fillRows(canvas, background, top, bottom);
            if (firstSprite) drawSprite(canvas, plans_.front(), top, bottom);
            std::ranges::copy(rows(canvas_), rows(backdropPixels_).begin());
        }
        for (std::size_t i = firstSprite; i < plans_.size(); ++i) drawSprite(canvas, plans_[i], top, bottom);
        if (lit) applyLight(canvas, lightMap, top, bottom);
        // The dissolve's rim and shining particles go on after the light, so they show in the dark too.
        for (const SpritePlan& p : glowPlans_) drawSprite(canvas, p, top, bottom);
    });
    backdrop_ = backdrop;
    backdropKept_ = true;
    SDL_UpdateTexture(world_, nullptr, canvas_.data(), w * 4);
    // A shake moves the whole picture, a little enlarged so that no edge comes into view.
    const float reachX = std::ceil(std::fabs(shake.x)), reachY = std::ceil(std::fabs(shake.y));
    const SDL_FRect shown{shake.x - reachX, shake.y - reachY, viewportSize.x + 2 * reachX, viewportSize.y + 2 * reachY};
    SDL_RenderCopyF(renderer_, world_, nullptr, &shown);
    return true;
}

SDL_Texture* SceneRenderer::disc(int radius) {
    auto it = discs_.find(radius);
    if (it != discs_.end()) return it->second;
    const int side = 2 * radius;
    std::vector<Uint32> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - static_cast<float>(radius),
                                       static_cast<float>(y) + 0.5f - static_cast<float>(radius));
            pixels[static_cast<std::size_t>(y * side + x)] = Uint32{toByte(static_cast<float>(radius) - d + 0.5f)} << 24 | 0xffffffu;
        }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), side * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    discs_[radius] = texture;
    return texture;
}

// A rounded rect from four disc quarters and three plain rects, all on whole pixels so nothing
// overlaps and no seam shows.
void SceneRenderer::drawPanel(FloatRect rect, SDL_Color color, float radius) {
    if (color.a == 0) return;
    const int x0 = static_cast<int>(std::lround(rect.x)), y0 = static_cast<int>(std::lround(rect.y));
    const int x1 = static_cast<int>(std::lround(rect.x + rect.w)), y1 = static_cast<int>(std::lround(rect.y + rect.h));
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    const int r = std::clamp(static_cast<int>(std::lround(radius)), 0, std::min(w, h) / 2);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_Texture* corners = r > 0 ? disc(r) : nullptr;
    if (!corners) {
        const SDL_Rect all{x0, y0, w, h};
        SDL_RenderFillRect(renderer_, &all);
        return;
    }
    tint(corners, color);
    const SDL_Rect quarters[4][2] = {{{0, 0, r, r}, {x0, y0, r, r}},
                                     {{r, 0, r, r}, {x1 - r, y0, r, r}},
                                     {{0, r, r, r}, {x0, y1 - r, r, r}},
                                     {{r, r, r, r}, {x1 - r, y1 - r, r, r}}};
    for (const auto& [src, dst] : quarters) SDL_RenderCopy(renderer_, corners, &src, &dst);
    const SDL_Rect strips[3] = {{x0 + r, y0, w - 2 * r, h}, {x0, y0 + r, r, h - 2 * r}, {x1 - r, y0 + r, r, h - 2 * r}};
    for (const SDL_Rect& s : strips)
        if (s.w > 0 && s.h > 0) SDL_RenderFillRect(renderer_, &s);
}

void SceneRenderer::drawUi(Engine& engine, Vec2 viewportSize) {
    Scene& scene = engine.scene();
    std::vector<Widget>& widgets = widgets_;
    widgets.clear();
    auto collect = [&](const auto& list, int layer) {
        for (Component* c : list)
            if (c->enabled() && c->object().activeInHierarchy() && c->object().template get<RectTransform>())
                widgets.push_back({c->object().serial(), layer, c});
    };
    collect(scene.list<Image>(), 0);
    collect(scene.list<Slider>(), 1);
    collect(scene.list<Label>(), 2);
    // Later objects are on top, whatever list their widget sits in.
    std::sort(widgets.begin(), widgets.end(), [](const Widget& a, const Widget& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.layer < b.layer;
    });

    const float unit = viewportSize.y / canvasSizeFor(viewportSize).y;  // pixels per layout unit
    for (const Widget& widget : widgets) {
        const GameObject& o = widget.component->object();
        FloatRect rect = canvasToViewport(o.get<RectTransform>()->canvasRect(), viewportSize);
        int flip = SDL_FLIP_NONE;
        if (rect.w < 0) {
            rect = {rect.x + rect.w, rect.y, -rect.w, rect.h};
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if (rect.h < 0) {
            rect = {rect.x, rect.y + rect.h, rect.w, -rect.h};
            flip |= SDL_FLIP_VERTICAL;
        }
        if (widget.layer == 0) {
            const auto* image = static_cast<const Image*>(widget.component);
            Color color = image->color;
            if (const Button* button = o.get<Button>())
                color = color * (!button->interactable ? button->disabledTint
                                 : button->pressed()   ? button->pressedTint
                                                       : button->normal);
            color.a *= image->renderAlpha();
            if (color.a <= 0) continue;
            if (image->sprite.empty()) {
                drawPanel(rect, toSdl(color), image->cornerRadius * unit);
                continue;
            }
            SvgPictures::Picture* picture = svg_.find(engine.sprites(), image->sprite);
            if (!picture || rect.w < 0.25f || rect.h < 0.25f) continue;
            const SpriteRect size = SvgPictures::size(*picture);
            SDL_Texture* texture = svg_.texture(*picture, std::max(rect.w / size.width, rect.h / size.height));
            if (!texture) continue;
            tint(texture, toSdl(color));
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            const SDL_FRect dst{rect.x, rect.y, rect.w, rect.h};
            // Turned about its centre; the screen's y runs down, so the turn is clockwise there.
            SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, -o.rotation(), nullptr, static_cast<SDL_RendererFlip>(flip));
        } else if (widget.layer == 1) {
            const auto* slider = static_cast<const Slider*>(widget.component);
            const float span = slider->maxValue - slider->minValue;
            const float filled = span > 0 ? std::clamp((slider->value() - slider->minValue) / span, 0.0f, 1.0f) : 0;
            const float radius = std::min(rect.w, rect.h) / 2;
            drawPanel(rect, toSdl(slider->background), radius);
            if (filled > 0) drawPanel({rect.x, rect.y, rect.w * filled, rect.h}, toSdl(slider->fill), radius);
        } else {
            const auto* label = static_cast<const Label*>(widget.component);
            const float alpha = label->color.a * label->renderAlpha();
            if (label->text.empty() || alpha <= 0) continue;
            TextStyle style;
            style.pixelSize = static_cast<int>(std::lround(label->fontSize * unit));
            style.bold = label->bold;
            if (!label->font.empty()) style.fontPath = engine.sprites().pathOf(label->font);
            style.fill = toSdl(label->color);
            style.outline = toSdl(label->outline);
            style.outlinePixels = label->outlineWidth > 0
                                      ? std::max(1, static_cast<int>(std::lround(label->outlineWidth * unit)))
                                      : 0;
            style.align = label->align;
            const TextTextures::Block block = text_.render(label->text, style);
            if (!block.texture) continue;
            float x = rect.x + (rect.w - static_cast<float>(block.width)) / 2;
            if (label->align == Label::Align::Left) x = rect.x;
            else if (label->align == Label::Align::Right) x = rect.x + rect.w - static_cast<float>(block.width);
            const float y = rect.y + (rect.h - static_cast<float>(block.height)) / 2;
            // Whole pixels and the texture's own size keep the glyphs sharp.
            const SDL_Rect dst{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), block.width, block.height};
            SDL_SetTextureAlphaMod(block.texture, toByte(alpha));
            SDL_RenderCopy(renderer_, block.texture, nullptr, &dst);
        }
    }
}

}  // namespace platform::sdl
