/*
 * Draws text into textures, one for a whole block of lines, and caches them along with the fonts
 * they need. render() looks a block up by its text and style; on a miss it resolves a font file,
 * draws each line's outline and fill, and composes them on one surface. measure() works out a
 * block's size from the same fonts without drawing. Both stamp what they use with frame_, and
 * endFrame(), which counts the frames, drops what has gone unused.
 */
#include "platform/sdl/TextTextures.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace platform::sdl {

namespace {
// Debian's fonts-dejavu-core.
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// endFrame() looks once in 60 frames, so an unused block goes 121 to 180 frames after its last
// use, and a font 601 to 660.
constexpr std::uint64_t kKeepBlockFrames = 120;
constexpr std::uint64_t kKeepFontFrames = 600;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Takes ownership of the surface: it is either returned or freed after conversion. Null passes
// through, so a failed render can be handed in directly.
Surface argbSurface(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return Surface(s);
    Surface converted(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
    SDL_FreeSurface(s);
    return converted;
}

// Straight-alpha "over": SDL's own blit darkens text edges over the semi-transparent outline.
void drawOver(SDL_Surface* dst, const SDL_Surface* src, int dx, int dy) {
    for (int y = 0; y < src->h; ++y) {
        const int ty = y + dy;
        // Pixels that fall outside the destination are skipped, so any offset is allowed, negative
        // ones too.
        if (ty < 0 || ty >= dst->h) continue;
        const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ty * dst->pitch);
        for (int x = 0; x < src->w; ++x) {
            const int tx = x + dx;
            if (tx < 0 || tx >= dst->w) continue;
            const float sa = static_cast<float>(s[x] >> 24) / 255, da = static_cast<float>(d[tx] >> 24) / 255;
            const float a = sa + da * (1 - sa);
            // Both pixels are fully transparent; going on would divide by zero below.
            if (a <= 0) continue;
            Uint32 out = static_cast<Uint32>(a * 255 + 0.5f) << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                const float sc = static_cast<float>((s[x] >> shift) & 0xffu), dc = static_cast<float>((d[tx] >> shift) & 0xffu);
                // Each colour is weighted by its alpha and divided by the combined one, as the
                // result is stored unmultiplied. White at alpha 128 over opaque black gives a = 1
                // and 255 * 128 / 255 = 128.
                out |= static_cast<Uint32>((sc * sa + dc * da * (1 - sa)) / a + 0.5f) << shift;
            }
            d[tx] = out;
        }
    }
}

// Returns at least one line, so size() - 1 in the height formulas cannot wrap around. A trailing
// newline counts: "a\n" gives "a" and an empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}
}  // namespace

// Has to run while the renderer and SDL_ttf are still up, since it hands textures and fonts back
// to them.
TextTextures::~TextTextures() {
    dropTextures();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f.font);
}

// Finds the first font file that opens: the style's own, then the default in the wanted weight,
// then the other weight. The answer is kept per path and weight, an empty one for failure, so
// files are not tried again and the warning about a style's font comes once per key.
const std::string* TextTextures::resolveFont(const TextStyle& style) {
    const std::string key = style.fontPath + (style.bold ? "|bold" : "|regular");
    if (auto it = resolvedFonts_.find(key); it != resolvedFonts_.end()) return it->second.empty() ? nullptr : &it->second;
    std::vector<std::string> candidates;
    if (!style.fontPath.empty()) candidates.push_back(style.fontPath);
    if (style.bold) candidates.insert(candidates.end(), {kDejaVuBold, kDejaVu});
    else candidates.insert(candidates.end(), {kDejaVu, kDejaVuBold});
    std::string found;
    for (const std::string& path : candidates)
        if (TTF_Font* f = TTF_OpenFont(path.c_str(), 12)) {
            TTF_CloseFont(f);
            found = path;
            break;
        }
    if (!style.fontPath.empty() && found != style.fontPath)
        std::fprintf(stderr, "font missing: %s; labels use the default font\n", style.fontPath.c_str());
    if (found.empty() && !warnedNoFont_) {
        std::fprintf(stderr, "no font could be opened (install fonts-dejavu-core): labels are not drawn\n");
        warnedNoFont_ = true;
    }
    const std::string& stored = resolvedFonts_[key] = found;
    return stored.empty() ? nullptr : &stored;
}

// The outline width is a setting of the open font itself, so plain and outlined use need separate
// entries. Changing it on a shared font would alter the other's glyphs.
TTF_Font* TextTextures::font(const TextStyle& style, bool outlined) {
    const std::string* path = resolveFont(style);
    if (!path) return nullptr;
    const int outline = outlined ? style.outlinePixels : 0;
    const std::string key = *path + "|" + std::to_string(style.pixelSize) + "|" + std::to_string(outline);
    CachedFont& cached = fonts_[key];
    cached.lastUsed = frame_;
    if (!cached.font) {
        cached.font = TTF_OpenFont(path->c_str(), style.pixelSize);
        if (cached.font && outline > 0) TTF_SetFontOutline(cached.font, outline);
    }
    return cached.font;
}

TextTextures::Block TextTextures::render(const std::string& text, const TextStyle& style) {
    if (text.empty() || style.pixelSize <= 0) return {};
    // An outline without width or without alpha counts as none, and its values enter the key as 0,
    // so such styles share one block.
    const bool outlined = style.outlinePixels > 0 && style.outline.a > 0;
    std::string key = text;
    // Everything that changes the pixels must be in this key, or a block would be shown in
    // another's style. The fill's alpha is left out because it is not drawn in.
    for (int v : {style.pixelSize, int(style.bold), int(style.fill.r), int(style.fill.g), int(style.fill.b),
                  outlined ? int(style.outline.r) : 0, outlined ? int(style.outline.g) : 0,
                  outlined ? int(style.outline.b) : 0, outlined ? int(style.outline.a) : 0,
                  outlined ? style.outlinePixels : 0, static_cast<int>(style.align)})
        key += "\x1f" + std::to_string(v);
    key += "\x1f" + style.fontPath;
    CachedBlock& cached = blocks_[key];
    cached.lastUsed = frame_;
    // A block whose drawing failed has no texture, so it is tried again on the next call.
    if (cached.block.texture) return cached.block;

    TTF_Font* inner = font(style, false);
    TTF_Font* outer = outlined ? font(style, true) : nullptr;
    if (!inner || (outlined && !outer)) return {};
    const int pad = outlined ? style.outlinePixels : 0;
    // The fill is opaque here; a label's own alpha and fades are applied when it is drawn.
    const SDL_Color fill{style.fill.r, style.fill.g, style.fill.b, 255};

    struct Line {
        Surface fill, outline;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;
    for (const std::string& lineText : splitLines(text)) {
        Line line;
        // An empty line has no surfaces but still takes its place in lines, which keeps the gap in
        // the block.
        if (!lineText.empty()) {
            line.fill = argbSurface(TTF_RenderUTF8_Blended(inner, lineText.c_str(), fill));
            if (outer) line.outline = argbSurface(TTF_RenderUTF8_Blended(outer, lineText.c_str(), style.outline));
            if (line.fill) line.width = line.fill->w + 2 * pad;
        }
        width = std::max(width, line.width);
        lines.push_back(std::move(line));
    }
    const int skip = TTF_FontLineSkip(inner);
    // The last line adds its full font height instead of a skip: 3 lines with skip 20, height 18
    // and pad 2 give 20 * 2 + 18 + 4 = 62.
    const int height = skip * static_cast<int>(lines.size() - 1) + TTF_FontHeight(inner) + 2 * pad;
    if (width <= 0 || height <= 0) return {};
    Surface block(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) return {};
    SDL_FillRect(block.get(), nullptr, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (!line.fill) continue;
        int x = 0;
        // In a block 100 wide, a line of 60 starts at 20 when centred and at 40 when aligned
        // right.
        if (style.align == Label::Align::Center) x = (width - line.width) / 2;
        else if (style.align == Label::Align::Right) x = width - line.width;
        const int y = static_cast<int>(i) * skip;
        // The outline goes first so the fill covers its inner part. The fill is moved in by pad,
        // because the outlined glyphs reach that far beyond the plain ones on each side.
        if (line.outline) drawOver(block.get(), line.outline.get(), x, y);
        drawOver(block.get(), line.fill.get(), x + pad, y + pad);
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, block.get());
    if (!texture) return {};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // The cache keeps ownership of the texture, so callers must not destroy it or hold it across
    // endFrame() or dropTextures().
    cached.block = {texture, width, height};
    return cached.block;
}

draw::BlockSize TextTextures::measure(const std::string& text, const draw::TextFace& face) {
    if (text.empty() || face.pixelSize <= 0) return {};
    TextStyle style;
    style.pixelSize = face.pixelSize;
    style.bold = face.bold;
    // Without assets or a font name the path stays empty, and resolveFont() goes straight to the
    // defaults.
    if (face.font && !face.font->empty() && assets_) style.fontPath = assets_->pathOf(*face.font);
    TTF_Font* inner = font(style, false);
    if (!inner) return {};
    const int pad = face.outlinePixels;
    int width = 0;
    const std::vector<std::string> lines = splitLines(text);
    for (const std::string& line : lines) {
        int w = 0, h = 0;
        // A line that cannot be measured adds no width but still counts in the height.
        if (!line.empty() && TTF_SizeUTF8(inner, line.c_str(), &w, &h) == 0) width = std::max(width, w + 2 * pad);
    }
    // The same formula as in render(); the two must change together, or layouts would no longer
    // fit the drawn text.
    const int height = TTF_FontLineSkip(inner) * static_cast<int>(lines.size() - 1) + TTF_FontHeight(inner) + 2 * pad;
    return {static_cast<float>(width), static_cast<float>(height)};
}

void TextTextures::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    std::erase_if(blocks_, [&](auto& entry) {
        if (frame_ - entry.second.lastUsed <= kKeepBlockFrames) return false;
        if (entry.second.block.texture) SDL_DestroyTexture(entry.second.block.texture);
        return true;
    });
    std::erase_if(fonts_, [&](auto& entry) {
        if (frame_ - entry.second.lastUsed <= kKeepFontFrames) return false;
        if (entry.second.font) TTF_CloseFont(entry.second.font);
        return true;
    });
}

// The entries go with their textures, so render() draws them anew. Fonts stay open, since they do
// not depend on the renderer.
void TextTextures::dropTextures() {
    for (auto& [key, cached] : blocks_)
        if (cached.block.texture) SDL_DestroyTexture(cached.block.texture);
    blocks_.clear();
}

}  // namespace platform::sdl
