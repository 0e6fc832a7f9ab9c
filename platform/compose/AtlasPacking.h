#pragma once
// Where pictures go in the atlas's pages: shelf by shelf, and when every page is full the one least
// recently drawn from is emptied, never one the frame being drawn uses. A page's generation changes
// whenever it is emptied, so a place handed out before can be told apart from the new ones. Free
// of SDL, so it is checked without a display.
#include <cstdint>
#include <vector>

namespace platform::compose {

class AtlasPacking {
public:
    // Pages are `pageSide` a side, or as large as one picture that is larger; at most `maxPages`.
    AtlasPacking(int pageSide, int maxPages) : pageSide_(pageSide), maxPages_(maxPages) {}

    struct Place {
        int page = -1;  // -1: no room this frame
        std::uint64_t generation = 0;
        int x = 0, y = 0;
        bool placed() const { return page >= 0; }
    };
    // Room for `w` x `h` texels in the pages there are.
    Place place(int w, int h);
    // Room made by emptying the page least recently drawn from, unless this frame draws from them all.
    Place evictFor(int w, int h);
    // The size of the page a picture of `w` x `h` needs; 0 once no more pages may be opened.
    struct Size {
        int width = 0, height = 0;
    };
    Size pageFor(int w, int h) const;
    void open(Size size);
    // No pages; places handed out before stay told apart from every later one.
    void clear() { pages_.clear(); }

    // True while the place is still the picture's; marks its page as drawn from this frame.
    bool use(const Place& place);
    void endFrame() { ++frame_; }
    int pages() const { return static_cast<int>(pages_.size()); }
    int pageWidth(int page) const { return pages_[static_cast<std::size_t>(page)].width; }
    int pageHeight(int page) const { return pages_[static_cast<std::size_t>(page)].height; }

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        int width = 0, height = 0;
        std::vector<Shelf> shelves;
        int bottom = 0;  // below the last shelf
        std::uint64_t generation = 0;
        std::uint64_t lastUsed = 0;
    };
    // A shelf takes pictures up to this much shorter than itself; shorter ones open a shelf of their own.
    static constexpr float kShelfFill = 0.7f;

    static bool fit(Page& page, int w, int h, int& x, int& y);

    int pageSide_;
    int maxPages_;
    std::vector<Page> pages_;
    std::uint64_t frame_ = 1;
    std::uint64_t generations_ = 0;  // never reused, so no place outlives its page
};

inline bool AtlasPacking::fit(Page& page, int w, int h, int& x, int& y) {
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

inline AtlasPacking::Size AtlasPacking::pageFor(int w, int h) const {
    if (static_cast<int>(pages_.size()) >= maxPages_) return {};
    // A picture larger than a page (the field's backdrop on a big screen) gets a page of its own size.
    if (w > pageSide_ || h > pageSide_) return {w, h};
    return {pageSide_, pageSide_};
}

inline void AtlasPacking::open(Size size) {
    Page page;
    page.width = size.width;
    page.height = size.height;
    page.generation = ++generations_;
    pages_.push_back(std::move(page));
}

inline AtlasPacking::Place AtlasPacking::place(int w, int h) {
    Place p;
    for (std::size_t i = 0; i < pages_.size() && !p.placed(); ++i)
        if (fit(pages_[i], w, h, p.x, p.y)) p.page = static_cast<int>(i);
    if (!p.placed()) return p;
    p.generation = pages_[static_cast<std::size_t>(p.page)].generation;
    use(p);
    return p;
}

inline AtlasPacking::Place AtlasPacking::evictFor(int w, int h) {
    Page* oldest = nullptr;
    for (Page& page : pages_)
        if (page.lastUsed < frame_ && page.width >= w && page.height >= h && (!oldest || page.lastUsed < oldest->lastUsed))
            oldest = &page;
    if (!oldest) return {};
    oldest->shelves.clear();
    oldest->bottom = 0;
    oldest->generation = ++generations_;
    Place p{static_cast<int>(oldest - pages_.data()), oldest->generation, 0, 0};
    fit(*oldest, w, h, p.x, p.y);
    use(p);
    return p;
}

inline bool AtlasPacking::use(const Place& place) {
    if (place.page < 0 || place.page >= static_cast<int>(pages_.size())) return false;
    Page& page = pages_[static_cast<std::size_t>(place.page)];
    if (page.generation != place.generation) return false;
    page.lastUsed = frame_;
    return true;
}

}  // namespace platform::compose
