#include "platform/sdl/TextureAtlas.h"

#include <algorithm>

namespace platform::sdl {

namespace {
// A shelf takes pictures up to this much shorter than itself; shorter ones open a shelf of their own.
constexpr float kShelfFill = 0.7f;
// One more transparent texel around each picture's own frame: bilinear samples at the frame's
// outer edge reach half a texel beyond it and must find nothing of a neighbour there.
constexpr int kGap = 1;
}  // namespace

TextureAtlas::TextureAtlas(SDL_Renderer* renderer, int pageSide, int maxPages)
    : renderer_(renderer), pageSide_(pageSide), maxSide_(pageSide), maxPages_(maxPages) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0)
        maxSide_ = std::min(info.max_texture_width, info.max_texture_height);
    pageSide_ = std::min(pageSide_, maxSide_);
}

TextureAtlas::~TextureAtlas() { dropTextures(); }

void TextureAtlas::dropTextures() {
    for (Page& page : pages_)
        if (page.texture) SDL_DestroyTexture(page.texture);
    pages_.clear();
}

bool TextureAtlas::place(Page& page, int w, int h, int& x, int& y) {
    if (w > page.width || h > page.height) return false;
    for (Shelf& shelf : page.shelves)
        if (h <= shelf.height && static_cast<float>(h) >= kShelfFill * static_cast<float>(shelf.height) &&
            shelf.x + w <= page.width) {
            x = shelf.x;
            y = shelf.y;
            shelf.x += w;
            return true;
        }
    if (page.bottom + h > page.height) return false;
    page.shelves.push_back({page.bottom, h, w});
    x = 0;
    y = page.bottom;
    page.bottom += h;
    return true;
}

bool TextureAtlas::openPage(int width, int height) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return false;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    Page page;
    page.texture = texture;
    page.width = width;
    page.height = height;
    page.generation = ++generations_;
    pages_.push_back(std::move(page));
    return true;
}

void TextureAtlas::empty(Page& page) {
    page.shelves.clear();
    page.bottom = 0;
    page.generation = ++generations_;
}

TextureAtlas::Slot TextureAtlas::add(const Pixmap& pixmap) {
    const int framedW = pixmap.width + 2, framedH = pixmap.height + 2;
    const int w = framedW + 2 * kGap, h = framedH + 2 * kGap;
    if (pixmap.width <= 0 || pixmap.height <= 0 || w > maxSide_ || h > maxSide_) return {};
    int index = -1, x = 0, y = 0;
    for (std::size_t i = 0; i < pages_.size() && index < 0; ++i)
        if (place(pages_[i], w, h, x, y)) index = static_cast<int>(i);
    // A picture larger than a page (the field's backdrop on a big screen) gets a page of its own size.
    const bool ownPage = w > pageSide_ || h > pageSide_;
    if (index < 0 && static_cast<int>(pages_.size()) < maxPages_ &&
        openPage(ownPage ? w : pageSide_, ownPage ? h : pageSide_) && place(pages_.back(), w, h, x, y))
        index = static_cast<int>(pages_.size()) - 1;
    if (index < 0) {
        // The page least recently drawn from makes room, unless this frame already draws from it.
        Page* oldest = nullptr;
        for (Page& page : pages_)
            if (page.lastUsed < frame_ && page.width >= w && page.height >= h && (!oldest || page.lastUsed < oldest->lastUsed))
                oldest = &page;
        if (!oldest) return {};
        empty(*oldest);
        place(*oldest, w, h, x, y);
        index = static_cast<int>(oldest - pages_.data());
    }
    Page& page = pages_[static_cast<std::size_t>(index)];
    // The framed texels with a clear ring around them: the page's old contents never show through.
    upload_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int row = 0; row < framedH; ++row)
        std::copy_n(pixmap.texels.begin() + static_cast<std::ptrdiff_t>(row) * framedW, framedW,
                    upload_.begin() + static_cast<std::ptrdiff_t>(row + kGap) * w + kGap);
    const SDL_Rect area{x, y, w, h};
    SDL_UpdateTexture(page.texture, &area, upload_.data(), w * 4);
    page.lastUsed = frame_;
    const float pw = static_cast<float>(page.width), ph = static_cast<float>(page.height);
    return {index, page.generation, static_cast<float>(x + kGap) / pw, static_cast<float>(y + kGap) / ph,
            static_cast<float>(x + kGap + framedW) / pw, static_cast<float>(y + kGap + framedH) / ph};
}

SDL_Texture* TextureAtlas::texture(const Slot& slot) {
    if (slot.page < 0 || slot.page >= static_cast<int>(pages_.size())) return nullptr;
    Page& page = pages_[static_cast<std::size_t>(slot.page)];
    if (page.generation != slot.generation) return nullptr;
    page.lastUsed = frame_;
    return page.texture;
}

}  // namespace platform::sdl
