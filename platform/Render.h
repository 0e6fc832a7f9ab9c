#pragma once
// What a renderer draws: sprites with materials, the 2D light and the camera.
#include <string>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace platform {

// Named float properties of a sprite's material ("_Fade" drives the dissolve look).
class Material {
public:
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name, float fallback = 0) const;
    bool hasFloat(const std::string& name) const;

private:
    std::vector<std::pair<std::string, float>> floats_;
};

// Draws a sprite (an asset path under assets/, e.g. "sprites/bubble.svg") centred on its object.
// Pictures are 100 pixels per world unit, scaled by the object's world scale; the colour multiplies.
// Drawn in ascending sorting order, then farther z first, then in order of creation.
class SpriteRenderer : public ComponentOf<SpriteRenderer, SpriteRenderer> {
public:
    std::string sprite;
    Color color = Color::white();
    int sortingOrder = 0;
    Material material;
    bool additive = false;  // adds light instead of covering: glows, sparks
    bool emissive = false;  // shines by itself: the field's light does not dim it
};

// The one 2D point light over the field. Off means dark.
class Light2D : public ComponentOf<Light2D, Light2D> {
public:
    Color color = Color::white();
    float intensity = 1;
    float outerRadius = 60;
    float innerRadius = 0;
};

// An orthographic camera looking down the z axis. Screen points are pixels from the top-left
// corner of the game's viewport.
class Camera : public ComponentOf<Camera, Camera> {
public:
    float orthographicSize = 5;  // half the visible height in world units
    float aspect = 9.0f / 16.0f;  // width / height
    Color background{0, 0, 0, 1};

    Vec3 screenToWorld(Vec2 screen, Vec2 screenSize, float depth = 0) const;
    Vec2 worldToScreen(Vec3 world, Vec2 screenSize) const;
    float visibleHeight() const { return orthographicSize * 2; }
    float visibleWidth() const { return visibleHeight() * aspect; }
};

// Pixel size of a sprite picture, as drawn at 100 pixels per world unit.
struct SpriteRect {
    float width = 0;
    float height = 0;
};

class Sprites {
public:
    explicit Sprites(std::string assetDir) : assetDir_(std::move(assetDir)) {}
    const std::string& assetDir() const { return assetDir_; }
    std::string pathOf(const std::string& sprite) const { return assetDir_ + "/" + sprite; }
    // Reads the picture's declared size; a missing picture measures 0 x 0.
    SpriteRect rect(const std::string& sprite) const;

private:
    std::string assetDir_;
    mutable std::vector<std::pair<std::string, SpriteRect>> cache_;
};

}  // namespace platform
