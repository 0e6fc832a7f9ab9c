/*
 * Copies framed pixmaps into shared page textures and returns their texture coordinates.
 * `packing_` chooses positions and `textures_` holds the pages under the same indices, so both
 * must grow and clear together. `add` tries the open pages, then a new page, then eviction;
 * `texture` has to be asked again before drawing, since a slot can outlive its page's contents.
 */
#include "platform/sdl/TextureAtlas.h"

#include <algorithm>

namespace platform::sdl {

namespace {
// One more transparent texel around each picture's own frame: bilinear samples at the frame's
// outer edge reach half a texel beyond it and must find nothing of a neighbour there.
constexpr int kGap = 1;

// A failed query or a limit reported as zero gives `fallback`, so the requested page side then
// serves as the limit too.
int largestSide(SDL_Renderer* renderer, int fallback) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        return std::min(info.max_texture_width, info.max_texture_height);
    return fallback;
}
}  // namespace

// `packing_` is built from `pageSide_` and `maxPages_`, so those members must stay declared before
// it.
TextureAtlas::TextureAtlas(SDL_Renderer* renderer, int pageSide, int maxPages)
    : renderer_(renderer), pageSide_(std::min(pageSide, largestSide(renderer, pageSide))),
      maxSide_(largestSide(renderer, pageSide)), maxPages_(maxPages), packing_(pageSide_, maxPages_) {}

// The renderer must still exist here, since destroying it frees its textures as well.
TextureAtlas::~TextureAtlas() { dropTextures(); }

void TextureAtlas::dropTextures() {
    for (SDL_Texture* texture : textures_) SDL_DestroyTexture(texture);
    textures_.clear();
    packing_.clear();
}

TextureAtlas::Slot TextureAtlas::add(const Pixmap& pixmap) {
    // A 30x14 picture has 32x16 framed texels and reserves 34x18 with the gap.
    const int framedW = pixmap.width + 2, framedH = pixmap.height + 2;
    const int w = framedW + 2 * kGap, h = framedH + 2 * kGap;
    if (pixmap.width <= 0 || pixmap.height <= 0 || w > maxSide_ || h > maxSide_) return {};
    AtlasPacking::Place place = packing_.place(w, h);
    if (!place.placed())
        if (const AtlasPacking::Size size = packing_.pageFor(w, h); size.width > 0) {
            SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size.width, size.height);
            // The page is opened only once its texture exists; on failure the indices still match
            // and eviction is tried.
            if (texture) {
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
                textures_.push_back(texture);
                packing_.open(size);
                place = packing_.place(w, h);
            }
        }
    if (!place.placed()) place = packing_.evictFor(w, h);
    if (!place.placed()) return {};
    // The framed texels with a clear ring around them: the page's old contents never show through.
    upload_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int row = 0; row < framedH; ++row)
        std::copy_n(pixmap.texels.begin() + static_cast<std::ptrdiff_t>(row) * framedW, framedW,
                    upload_.begin() + static_cast<std::ptrdiff_t>(row + kGap) * w + kGap);
    const SDL_Rect area{place.x, place.y, w, h};
    SDL_UpdateTexture(textures_[static_cast<std::size_t>(place.page)], &area, upload_.data(), w * 4);
    const float pw = static_cast<float>(packing_.pageWidth(place.page)), ph = static_cast<float>(packing_.pageHeight(place.page));
    // The coordinates leave out the gap: 30 texels wide at x 0 on a 1024 page spans 1/1024 to
    // 33/1024.
    return {place, static_cast<float>(place.x + kGap) / pw, static_cast<float>(place.y + kGap) / ph,
            static_cast<float>(place.x + kGap + framedW) / pw, static_cast<float>(place.y + kGap + framedH) / ph};
}

SDL_Texture* TextureAtlas::texture(const Slot& slot) {
    return packing_.use(slot.place) ? textures_[static_cast<std::size_t>(slot.place.page)] : nullptr;
}

}  // namespace platform::sdl
