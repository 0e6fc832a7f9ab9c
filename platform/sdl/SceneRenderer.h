#pragma once
// Draws a scene: the lit world (sprites and particles), then the interface on top.
#include <cstdint>
#include <map>
#include <vector>

#include <SDL.h>

#include "platform/Math.h"
#include "platform/sdl/BandWorkers.h"
#include "platform/sdl/Compositor.h"
#include "platform/sdl/SvgPictures.h"
#include "platform/sdl/TextTextures.h"
#include "platform/sdl/Viewport.h"
#include "platform/sdl/WorldResolution.h"

namespace platform {
class Engine;
class Scene;
class Camera;
class Light2D;
class Component;
}  // namespace platform

namespace platform::sdl {

class SceneRenderer {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into the current render target, which covers the viewport exactly. `shake` moves the
    // world (not the interface) by that many pixels.
    void draw(Engine& engine, Vec2 viewportSize, Vec2 shake);
    // Seconds per displayed frame the world may take, composed on fewer pixels if it must; 0: always
    // at full resolution.
    void setFrameBudget(double seconds) { resolution_.setBudget(seconds); }
    // Every texture is gone with a reset render device.
    void dropTextures();

private:
    struct WorldDraw {
        int order;
        float z;
        std::uint64_t serial;
        std::uint32_t index;  // a particle's place in its emitter
        SpriteDraw sprite;
        const Pixmap* rim;    // a dissolving sprite's glowing edge
        bool emissive = false;  // shines by itself: drawn once the field is lit
    };

    struct Widget {
        std::uint64_t serial;
        int layer;  // on one object: the image, then the slider, then the text
        Component* component;
    };

    void collectSprites(Engine& engine, const Camera& camera, Vec2 viewportSize);
    void collectParticles(Engine& engine, const Camera& camera, Vec2 viewportSize);
    // False where nothing could be drawn.
    // `shake` (viewport pixels) moves the composed world as it goes onto the viewport.
    bool composeWorld(Scene& scene, const Camera& camera, Vec2 worldSize, Vec2 viewportSize, Vec2 shake);
    void drawUi(Engine& engine, Vec2 viewportSize);
    void drawPanel(FloatRect rect, SDL_Color color, float radius);
    SDL_Texture* disc(int radius);

    SDL_Renderer* renderer_;
    SvgPictures svg_;
    TextTextures text_;
    BandWorkers workers_;
    std::vector<WorldDraw> draws_;
    std::vector<SpritePlan> plans_, glowPlans_;
    std::vector<Widget> widgets_;  // this frame's, kept to spare the allocation
    std::vector<std::uint32_t> canvas_;
    // The clear colour with the lowest picture (the field's background) on it, as last composed:
    // it seldom changes, and copying it in is much cheaper than sampling it again.
    struct Backdrop {
        std::uint32_t clear = 0;
        SpritePlan first;
        std::uint64_t freeings = 0;
        bool operator==(const Backdrop&) const = default;
    };
    Backdrop backdrop_;
    bool backdropKept_ = false;
    std::vector<std::uint32_t> backdropPixels_;
    SDL_Texture* world_ = nullptr;  // the composed world, handed to the renderer each frame
    int worldWidth_ = 0, worldHeight_ = 0;
    std::map<int, SDL_Texture*> discs_;
    WorldResolution resolution_;
};

}  // namespace platform::sdl
