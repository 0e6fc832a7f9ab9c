#pragma once
// The world layer is composed on the CPU: SDL's software renderer turns and tints sprites many times
// slower, and a crowd of spiders is well over a thousand turned sprites a frame. Rows can be drawn
// in separate bands on separate threads; every pixel gets the same operations in the same order
// whichever way the rows are split. Pixels are premultiplied ARGB. Free of SDL, so it is checked
// without a display.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/draw/Frame.h"
#include "platform/draw/Shading.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::compose {

// Where a picture's visible texels lie, as the least and greatest of x, y, x + y and x - y over
// them: an octagon around the shape. Thin turned parts (legs) fill little of their rect, and a span
// clipped to the octagon skips most of the transparent rest.
struct Footprint {
    static constexpr int kDirections = 4;
    static constexpr std::array<std::array<float, 2>, kDirections> kNormals{{{1, 0}, {0, 1}, {1, 1}, {1, -1}}};
    std::array<float, kDirections> least{}, greatest{};
    bool empty = true;

    void add(int x, int y) {
        for (int k = 0; k < kDirections; ++k) {
            const float v = kNormals[static_cast<std::size_t>(k)][0] * static_cast<float>(x) +
                            kNormals[static_cast<std::size_t>(k)][1] * static_cast<float>(y);
            least[static_cast<std::size_t>(k)] = empty ? v : std::min(least[static_cast<std::size_t>(k)], v);
            greatest[static_cast<std::size_t>(k)] = empty ? v : std::max(greatest[static_cast<std::size_t>(k)], v);
        }
        empty = false;
    }
    // The whole rect of a picture, as if every texel showed.
    static Footprint whole(int width, int height) {
        Footprint f;
        if (width <= 0 || height <= 0) return f;
        f.add(0, 0);
        f.add(width - 1, 0);
        f.add(0, height - 1);
        f.add(width - 1, height - 1);
        return f;
    }
};

// A picture ready to draw: premultiplied ARGB framed by one transparent texel, so bilinear samples
// fade out over the edge without bounds checks.
struct Pixmap {
    int width = 0, height = 0;          // the picture, without the frame
    std::vector<std::uint32_t> texels;  // (width + 2) x (height + 2)
    Footprint footprint;                // of the texels that are not fully transparent

    int stride() const { return width + 2; }
    std::uint32_t at(int x, int y) const {  // x in -1..width, y in -1..height
        return texels[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(stride()) + static_cast<std::size_t>(x + 1)];
    }
    // From straight-alpha ARGB rows `pitch` pixels apart.
    static Pixmap fromStraight(const std::uint32_t* argb, int width, int height, int pitch) {
        Pixmap p;
        p.width = width;
        p.height = height;
        p.texels.assign(static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(height + 2), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) + static_cast<std::size_t>(x)];
                const std::uint32_t a = c >> 24;
                if (a) p.footprint.add(x, y);
                auto mul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
                p.texels[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(p.stride()) + static_cast<std::size_t>(x + 1)] =
                    a << 24 | mul(c >> 16 & 0xff) << 16 | mul(c >> 8 & 0xff) << 8 | mul(c & 0xff);
            }
        return p;
    }
};

struct Tint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct SpriteDraw {
    const Pixmap* pixmap = nullptr;
    float centreX = 0, centreY = 0;  // canvas pixels, y down
    float width = 0, height = 0;     // drawn size in pixels
    float angle = 0;                 // degrees, counter-clockwise as seen on screen
    bool flipX = false, flipY = false;
    Tint tint;
    bool additive = false;
};

// Opaque ARGB rows, `width` pixels apart.
struct Canvas {
    int width = 0, height = 0;
    std::uint32_t* pixels = nullptr;
};

// A draw's screen-to-picture mapping, worked out once and shared by every band.
struct SpritePlan {
    const Pixmap* pixmap = nullptr;
    int top = 0, bottom = 0;   // rows touched, [top, bottom)
    float left = 0, right = 0;
    // Picture position (in texel-centre units) at canvas point (0, 0), and its change per pixel.
    float s0 = 0, t0 = 0, dsdx = 0, dsdy = 0, dtdx = 0, dtdy = 0;
    std::uint32_t mulR = 256, mulG = 256, mulB = 256, mulA = 256;  // tint, 0..256
    bool tinted = false;
    bool additive = false;
    bool empty() const { return !pixmap || top >= bottom; }
    bool operator==(const SpritePlan&) const = default;
};

inline SpritePlan planSprite(const SpriteDraw& d, int canvasWidth, int canvasHeight) {
    SpritePlan p;
    if (!d.pixmap || d.pixmap->width <= 0 || d.pixmap->height <= 0 || d.width <= 0 || d.height <= 0 || d.tint.a == 0)
        return p;
    const float radians = d.angle * 3.14159265358979f / 180;
    const float c = std::cos(radians), s = std::sin(radians);
    // Turning back by the angle takes a screen offset into the sprite's own frame (y down).
    const float sx = static_cast<float>(d.pixmap->width) / d.width * (d.flipX ? -1.0f : 1.0f);
    const float sy = static_cast<float>(d.pixmap->height) / d.height * (d.flipY ? -1.0f : 1.0f);
    p.dsdx = c * sx;
    p.dsdy = -s * sx;
    p.dtdx = s * sy;
    p.dtdy = c * sy;
    // At the sprite's centre the picture is at its middle; texel centres sit at whole numbers.
    p.s0 = static_cast<float>(d.pixmap->width) / 2 - 0.5f - d.centreX * p.dsdx - d.centreY * p.dsdy;
    p.t0 = static_cast<float>(d.pixmap->height) / 2 - 0.5f - d.centreX * p.dtdx - d.centreY * p.dtdy;
    const float hw = d.width / 2, hh = d.height / 2;
    const float reachX = std::fabs(hw * c) + std::fabs(hh * s) + 1.5f;
    const float reachY = std::fabs(hw * s) + std::fabs(hh * c) + 1.5f;
    p.left = std::max(0.0f, d.centreX - reachX);
    p.right = std::min(static_cast<float>(canvasWidth), d.centreX + reachX);
    p.top = std::max(0, static_cast<int>(std::floor(d.centreY - reachY)));
    p.bottom = std::min(canvasHeight, static_cast<int>(std::ceil(d.centreY + reachY)));
    if (p.left >= p.right) p.bottom = p.top;
    const std::uint32_t a = d.tint.a;
    p.mulA = (a * 256 + 127) / 255;
    p.mulR = (d.tint.r * a * 256 + 32512) / 65025;
    p.mulG = (d.tint.g * a * 256 + 32512) / 65025;
    p.mulB = (d.tint.b * a * 256 + 32512) / 65025;
    p.tinted = p.mulA != 256 || p.mulR != 256 || p.mulG != 256 || p.mulB != 256;
    p.additive = d.additive;
    p.pixmap = d.pixmap;
    return p;
}

namespace detail {
// Narrows [lo, hi) to the x where first + x * step stays in [min, max).
inline void clipSpan(float first, float step, float min, float max, float& lo, float& hi) {
    if (std::fabs(step) < 1e-9f) {
        if (first < min || first >= max) hi = lo;
        return;
    }
    const float a = (min - first) / step, b = (max - first) / step;
    lo = std::max(lo, std::min(a, b));
    hi = std::min(hi, std::max(a, b));
}

struct Span {
    std::uint32_t* row;
    int begin, end;
    std::int32_t s, t, stepS, stepT;  // picture position in 16.16 texel units, and its step per pixel
};

// One row of a sprite; the flags are template arguments so the per-pixel loop carries no branches
// for them.
// A premultiplied pixel on its way through the sampling, tinting and blending: with SSE2 its
// four channels sit in 16-bit lanes of a vector register, so one instruction weighs, tints or
// blends them all; elsewhere it is the packed word, two channels to a multiply. Both give the
// same results to the bit.
#if defined(__SSE2__)
struct Texel {
    __m128i lanes;  // B, G, R, A in the low four 16-bit lanes
};
inline Texel texel(std::uint32_t c) {
    return {_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_setzero_si128())};
}
inline std::uint32_t alphaOf(Texel c) { return static_cast<std::uint32_t>(_mm_extract_epi16(c.lanes, 3)); }
// Weights sum to 256, so no channel's sum leaves its lane.
inline Texel bilinear(const std::uint32_t* q, int stride, std::uint32_t w00, std::uint32_t w10, std::uint32_t w01, std::uint32_t w11) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + stride)), zero);
    const auto pair = [](std::uint32_t left, std::uint32_t right) {
        return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(left)), _mm_set1_epi16(static_cast<short>(right)));
    };
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, pair(w00, w10)), _mm_mullo_epi16(bottom, pair(w01, w11)));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    return {_mm_srli_epi16(sum, 8)};
}
struct TintLanes {
    __m128i lanes;
};
inline TintLanes tintLanes(const SpritePlan& p) {
    return {_mm_setr_epi16(static_cast<short>(p.mulB), static_cast<short>(p.mulG), static_cast<short>(p.mulR), static_cast<short>(p.mulA), 0, 0, 0, 0)};
}
inline Texel tinted(Texel c, const TintLanes& t) { return {_mm_srli_epi16(_mm_mullo_epi16(c.lanes, t.lanes), 8)}; }
inline std::uint32_t opaque(Texel c) { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c.lanes, c.lanes))) | 0xff000000u; }
// Each channel saturates at 255.
inline std::uint32_t over(Texel c, std::uint32_t d) {
    const std::uint32_t a = alphaOf(c);
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - (a + (a >> 7))));
    return opaque({_mm_add_epi16(c.lanes, _mm_srli_epi16(_mm_mullo_epi16(texel(d).lanes, keep), 8))});
}
inline std::uint32_t plus(Texel c, std::uint32_t d) { return opaque({_mm_add_epi16(c.lanes, texel(d).lanes)}); }
#else
struct Texel {
    std::uint32_t argb;
};
inline Texel texel(std::uint32_t c) { return {c}; }
inline std::uint32_t alphaOf(Texel c) { return c.argb >> 24; }
inline Texel bilinear(const std::uint32_t* q, int stride, std::uint32_t w00, std::uint32_t w10, std::uint32_t w01, std::uint32_t w11) {
    const std::uint32_t q00 = q[0], q10 = q[1], q01 = q[stride], q11 = q[stride + 1];
    const std::uint32_t rb = ((q00 & 0xff00ffu) * w00 + (q10 & 0xff00ffu) * w10 + (q01 & 0xff00ffu) * w01 + (q11 & 0xff00ffu) * w11) >> 8;
    const std::uint32_t ag = ((q00 >> 8 & 0xff00ffu) * w00 + (q10 >> 8 & 0xff00ffu) * w10 + (q01 >> 8 & 0xff00ffu) * w01 +
                              (q11 >> 8 & 0xff00ffu) * w11) >> 8;
    return {(rb & 0xff00ffu) | (ag & 0xff00ffu) << 8};
}
struct TintLanes {
    std::uint32_t r, g, b, a;
};
inline TintLanes tintLanes(const SpritePlan& p) { return {p.mulR, p.mulG, p.mulB, p.mulA}; }
inline Texel tinted(Texel c, const TintLanes& t) {
    const std::uint32_t v = c.argb;
    return {((v >> 24) * t.a >> 8) << 24 | ((v >> 16 & 0xff) * t.r >> 8) << 16 | ((v >> 8 & 0xff) * t.g >> 8) << 8 | ((v & 0xff) * t.b >> 8)};
}
inline std::uint32_t opaque(Texel c) { return c.argb | 0xff000000u; }
inline std::uint32_t over(Texel c, std::uint32_t d) {
    const std::uint32_t a = c.argb >> 24, keep = 256 - (a + (a >> 7));
    const std::uint32_t r = (c.argb >> 16 & 0xff) + ((d >> 16 & 0xff) * keep >> 8), g = (c.argb >> 8 & 0xff) + ((d >> 8 & 0xff) * keep >> 8),
                        b = (c.argb & 0xff) + ((d & 0xff) * keep >> 8);
    return 0xff000000u | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
}
inline std::uint32_t plus(Texel c, std::uint32_t d) {
    const std::uint32_t r = (c.argb >> 16 & 0xff) + (d >> 16 & 0xff), g = (c.argb >> 8 & 0xff) + (d >> 8 & 0xff), b = (c.argb & 0xff) + (d & 0xff);
    return 0xff000000u | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
}
#endif

// One row of a sprite; the flags are template arguments so the per-pixel loop carries no branches
// for them.
template <bool Tinted, bool Additive>
inline void drawSpan(const Span& span, const Pixmap& pm, const SpritePlan& p) {
    const std::uint32_t* texels = pm.texels.data();
    const int stride = pm.stride(), lastX = pm.width - 1, lastY = pm.height - 1;
    const TintLanes tint = tintLanes(p);
    std::int32_t s = span.s, t = span.t;
    for (int x = span.begin; x < span.end; ++x, s += span.stepS, t += span.stepT) {
        // Clamped as well, so rounding at a span's end can never read outside the frame.
        const int ix = std::clamp(s >> 16, -1, lastX), iy = std::clamp(t >> 16, -1, lastY);
        const std::uint32_t* q = texels + (iy + 1) * stride + ix + 1;
        const std::uint32_t q00 = q[0];
        Texel c;
        // Inside a flat patch of the picture the sample is the texel itself; cartoon art is mostly such patches.
        if (q[1] != q00 || q[stride] != q00 || q[stride + 1] != q00) {
            const std::uint32_t fx = (static_cast<std::uint32_t>(s) >> 8) & 0xffu, fy = (static_cast<std::uint32_t>(t) >> 8) & 0xffu;
            const std::uint32_t w11 = (fx * fy + 128) >> 8, w10 = fx - w11, w01 = fy - w11, w00 = 256 - fx - fy + w11;
            c = bilinear(q, stride, w00, w10, w01, w11);
        } else if (q00 == 0) {
            continue;  // clear of the picture
        } else {
            c = texel(q00);
        }
        if constexpr (Tinted) c = tinted(c, tint);
        if constexpr (Additive) {
            span.row[x] = plus(c, span.row[x]);
        } else {
            span.row[x] = !Tinted && alphaOf(c) == 0xff ? opaque(c) : over(c, span.row[x]);
        }
    }
}
}  // namespace detail

// Draws the planned sprite over canvas rows [rowBegin, rowEnd).
inline void drawSprite(Canvas& canvas, const SpritePlan& p, int rowBegin, int rowEnd) {
    if (p.empty()) return;
    const Pixmap& pm = *p.pixmap;
    const Footprint& f = pm.footprint;
    if (f.empty) return;
    // A sample within one texel (on each axis) of a visible texel may pick some of it up.
    std::array<float, Footprint::kDirections> stepAlong{}, least{}, greatest{};
    for (std::size_t k = 0; k < Footprint::kDirections; ++k) {
        const auto& n = Footprint::kNormals[k];
        const float reach = std::fabs(n[0]) + std::fabs(n[1]);
        stepAlong[k] = n[0] * p.dsdx + n[1] * p.dtdx;
        least[k] = f.least[k] - reach;
        greatest[k] = f.greatest[k] + reach;
    }
    const int y0 = std::max(rowBegin, p.top), y1 = std::min(rowEnd, p.bottom);
    const auto stepS = static_cast<std::int32_t>(std::lround(p.dsdx * 65536));
    const auto stepT = static_cast<std::int32_t>(std::lround(p.dtdx * 65536));
    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        // At the centre of pixel (x, y): s = rowS + (x + 0.5) * dsdx.
        const float rowS = p.s0 + py * p.dsdy, rowT = p.t0 + py * p.dtdy;
        float lo = p.left - 0.5f, hi = p.right - 0.5f;
        const float firstS = rowS + 0.5f * p.dsdx, firstT = rowT + 0.5f * p.dtdx;
        for (std::size_t k = 0; k < Footprint::kDirections; ++k) {
            const auto& n = Footprint::kNormals[k];
            detail::clipSpan(n[0] * firstS + n[1] * firstT, stepAlong[k], least[k], greatest[k], lo, hi);
        }
        const int xs = std::max(0, static_cast<int>(std::ceil(lo)));
        const int xe = std::min(canvas.width, static_cast<int>(std::ceil(hi)));
        if (xs >= xe) continue;
        const float cx = static_cast<float>(xs) + 0.5f;
        const detail::Span span{canvas.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width), xs, xe,
                                static_cast<std::int32_t>(std::lround((rowS + cx * p.dsdx) * 65536)),
                                static_cast<std::int32_t>(std::lround((rowT + cx * p.dtdx) * 65536)), stepS, stepT};
        if (p.additive) {
            if (p.tinted) detail::drawSpan<true, true>(span, pm, p);
            else detail::drawSpan<false, true>(span, pm, p);
        } else {
            if (p.tinted) detail::drawSpan<true, false>(span, pm, p);
            else detail::drawSpan<false, false>(span, pm, p);
        }
    }
}

inline void fillRows(Canvas& canvas, std::uint32_t argb, int rowBegin, int rowEnd) {
    std::fill(canvas.pixels + static_cast<std::size_t>(std::max(rowBegin, 0)) * static_cast<std::size_t>(canvas.width),
              canvas.pixels + static_cast<std::size_t>(std::min(rowEnd, canvas.height)) * static_cast<std::size_t>(canvas.width),
              argb | 0xff000000u);
}

// How much light reaches each pixel: ambient everywhere, plus the light's colour by falloff.
// Looked up by squared distance, which spares a square root per pixel.
struct LightMap {
    static constexpr int kSteps = 1024;
    struct Level {
        std::uint16_t r, g, b;  // 0..256
    };
    std::array<Level, kSteps> byDistance{};
    Level ambient{};
    float centreX = 0, centreY = 0;
    float stepsPerSquaredPixel = 0;  // 0: no light, ambient everywhere
};

// `falloff(distance in pixels)` gives 0..1; `add` is the light's colour times its intensity.
template <class Falloff>
LightMap makeLightMap(float ambient, const std::array<float, 3>& add, float centreX, float centreY, float outerRadius,
                      Falloff&& falloff) {
    LightMap m;
    auto level = [](float v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 256)); };
    m.ambient = {level(ambient), level(ambient), level(ambient)};
    m.centreX = centreX;
    m.centreY = centreY;
    if (outerRadius <= 0) return m;
    const float outerSq = outerRadius * outerRadius;
    m.stepsPerSquaredPixel = static_cast<float>(LightMap::kSteps) / outerSq;
    for (int i = 0; i < LightMap::kSteps; ++i) {
        const float f = falloff(std::sqrt((static_cast<float>(i) + 0.5f) / m.stepsPerSquaredPixel));
        m.byDistance[static_cast<std::size_t>(i)] = {level(ambient + add[0] * f), level(ambient + add[1] * f),
                                                      level(ambient + add[2] * f)};
    }
    return m;
}

inline void applyLight(Canvas& canvas, const LightMap& light, int rowBegin, int rowEnd) {
    constexpr int kMaxWidth = 4096;  // a row is lit in pieces of at most this many pixels
    std::array<std::int32_t, kMaxWidth> steps;
    const auto darken = [](std::uint32_t c, const LightMap::Level& l) {
        return 0xff000000u | ((c >> 16 & 0xff) * l.r >> 8) << 16 | ((c >> 8 & 0xff) * l.g >> 8) << 8 | ((c & 0xff) * l.b >> 8);
    };
    for (int y = std::max(rowBegin, 0); y < std::min(rowEnd, canvas.height); ++y) {
        std::uint32_t* row = canvas.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width);
        const float dy = static_cast<float>(y) + 0.5f - light.centreY;
        // The squared distance only grows away from the centre: a row beyond the light's reach (as
        // every row is without a light) is all ambient.
        const bool reached = light.stepsPerSquaredPixel > 0 && dy * dy * light.stepsPerSquaredPixel < static_cast<float>(LightMap::kSteps);
        for (int first = 0; first < canvas.width; first += kMaxWidth) {
            const int count = std::min(kMaxWidth, canvas.width - first);
            std::uint32_t* pixels = row + first;
            if (!reached) {
                for (int x = 0; x < count; ++x) pixels[x] = darken(pixels[x], light.ambient);
                continue;
            }
            // The steps first, in a loop the compiler turns into vector arithmetic; kSteps stands for
            // beyond the light.
            for (int x = 0; x < count; ++x) {
                const float dx = static_cast<float>(first + x) + 0.5f - light.centreX;
                steps[static_cast<std::size_t>(x)] =
                    static_cast<std::int32_t>(std::min((dx * dx + dy * dy) * light.stepsPerSquaredPixel, static_cast<float>(LightMap::kSteps)));
            }
            for (int x = 0; x < count; ++x) {
                const std::int32_t i = steps[static_cast<std::size_t>(x)];
                pixels[x] = darken(pixels[x], i < LightMap::kSteps ? light.byDistance[static_cast<std::size_t>(i)] : light.ambient);
            }
        }
    }
}

// A world sprite of the frame's list, as `remains` (with its glowing `rim` while it dissolves), planned
// onto a w x h canvas: emissive sprites and rims go with the glow, drawn once the world is lit.
inline void planWorldSprite(const draw::WorldSprite& s, const Pixmap* remains, const Pixmap* rim, int w, int h,
                            std::vector<SpritePlan>& plans, std::vector<SpritePlan>& glowPlans) {
    SpriteDraw d;
    d.pixmap = remains;
    d.centreX = s.centreX;
    d.centreY = s.centreY;
    d.width = s.width;
    d.height = s.height;
    d.angle = s.angle;
    d.flipX = s.flipX;
    d.flipY = s.flipY;
    d.tint = {s.tint.r, s.tint.g, s.tint.b, s.tint.a};
    d.additive = s.additive;
    (s.emissive ? glowPlans : plans).push_back(planSprite(d, w, h));
    if (rim) {
        d.pixmap = rim;
        d.tint = {255, 255, 255, s.tint.a};
        d.additive = true;
        glowPlans.push_back(planSprite(d, w, h));
    }
}

// The frame's light as the compositor applies it; unused where the world is not lit.
inline LightMap lightMapOf(const draw::WorldLight& light) {
    if (!light.on) return makeLightMap(light.ambient, {0, 0, 0}, 0, 0, 0, [](float) { return 0.0f; });
    return makeLightMap(light.ambient, light.add, light.centreX, light.centreY, light.outerRadius,
                        [&](float distance) { return draw::lightFalloff(distance, light.innerRadius, light.outerRadius); });
}

}  // namespace platform::compose
