#pragma once
// The numbers behind the look: light falloff, particle fades, the dissolve and raster sizes.
// Plain arithmetic, shared by every way of drawing a frame.
#include <algorithm>
#include <cmath>

namespace platform::draw {

// What the field shows with the light off: dark, but the player can still make out the spiders.
inline constexpr float kAmbientLight = 0.12f;

// 1 inside the inner radius, easing to 0 at the outer radius.
inline float lightFalloff(float distance, float innerRadius, float outerRadius) {
    if (distance <= innerRadius) return 1;
    if (distance >= outerRadius) return 0;
    const float t = 1 - (distance - innerRadius) / (outerRadius - innerRadius);
    return t * t * (3 - 2 * t);
}

// Opacity of a particle `life` (0..1) through its lifetime.
inline float particleAlpha(float life, float fadeIn, float fadeOut) {
    float a = 1;
    if (fadeIn > 0 && life < fadeIn) a = life / fadeIn;
    if (fadeOut > 0 && life > 1 - fadeOut) a = std::min(a, (1 - life) / fadeOut);
    return std::clamp(a, 0.0f, 1.0f);
}

inline float particleSize(float startSize, float endSizeFactor, float life) {
    return startSize * (1 + (endSizeFactor - 1) * life);
}

// "_Fade" runs from kFadeWhole (all there) down to 0 (gone). The dissolve is drawn in steps so each
// step's picture is made once.
inline constexpr float kFadeWhole = 0.7f;
inline constexpr int kDissolveSteps = 16;

// 0: untouched, kDissolveSteps: gone, in between: that much of the picture has burnt away.
inline int dissolveStep(float fade) {
    const float burnt = std::clamp(1 - fade / kFadeWhole, 0.0f, 1.0f);
    return static_cast<int>(std::ceil(burnt * kDissolveSteps - 1e-4f));
}

// Pictures are rasterised at a few scales per octave: a window resize gets crisp pixels again, while
// a scale that wobbles a little reuses the same texture. A bucket's scale is at least `scale`, so
// pictures are only ever drawn a little smaller than rasterised, never blown up.
inline constexpr int kBucketsPerOctave = 8;
inline int scaleBucket(float scale) {
    return static_cast<int>(std::ceil(std::log2(std::max(scale, 1e-4f)) * kBucketsPerOctave));
}
inline float bucketScale(int bucket) {
    return std::exp2(static_cast<float>(bucket) / kBucketsPerOctave);
}

}  // namespace platform::draw
