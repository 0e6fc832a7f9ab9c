// The atlas's pages: pictures share them, a full atlas empties the page least recently drawn from,
// and a picture's old place is never taken for its new one's.
#include <gtest/gtest.h>

#include "platform/compose/AtlasPacking.h"

namespace {

using platform::compose::AtlasPacking;

// A place, opening a page for it where the atlas may still grow, as the atlas does.
AtlasPacking::Place add(AtlasPacking& packing, int w, int h) {
    AtlasPacking::Place place = packing.place(w, h);
    if (!place.placed())
        if (const AtlasPacking::Size size = packing.pageFor(w, h); size.width > 0) {
            packing.open(size);
            place = packing.place(w, h);
        }
    return place.placed() ? place : packing.evictFor(w, h);
}

TEST(AtlasPacking, PicturesShareShelvesAndABigOneGetsAPageOfItsOwn) {
    AtlasPacking packing(64, 4);
    const auto a = add(packing, 30, 20), b = add(packing, 30, 18), c = add(packing, 30, 10);
    EXPECT_EQ(a.page, 0);
    EXPECT_EQ(b.page, 0);
    EXPECT_EQ(b.y, a.y);  // beside it on its shelf
    EXPECT_EQ(b.x, a.x + 30);
    EXPECT_GE(c.y, 20);  // much lower: a shelf of its own
    const auto big = add(packing, 100, 70);
    EXPECT_EQ(big.page, 1);
    EXPECT_EQ(packing.pageWidth(1), 100);
    EXPECT_EQ(packing.pageHeight(1), 70);
}

TEST(AtlasPacking, AFullAtlasEmptiesThePageLeastRecentlyDrawnFromAndNeverOneInUse) {
    AtlasPacking packing(32, 2);
    const auto first = add(packing, 32, 32);
    packing.endFrame();
    const auto second = add(packing, 32, 32);
    packing.endFrame();
    ASSERT_EQ(first.page, 0);
    ASSERT_EQ(second.page, 1);
    // The first page was drawn from last: the second makes room.
    EXPECT_TRUE(packing.use(first));
    packing.endFrame();
    EXPECT_TRUE(packing.use(first));
    const auto third = add(packing, 32, 32);
    EXPECT_EQ(third.page, 1);
    EXPECT_FALSE(packing.use(second));  // its place now holds the third
    EXPECT_TRUE(packing.use(third));
    EXPECT_TRUE(packing.use(first));
    // Both pages are drawn from in this frame: there is no room until the next.
    EXPECT_FALSE(add(packing, 32, 32).placed());
    packing.endFrame();
    EXPECT_TRUE(add(packing, 32, 32).placed());
}

TEST(AtlasPacking, PlacesFromBeforeAClearAreNeverTakenForLaterOnes) {
    AtlasPacking packing(32, 2);
    const auto before = add(packing, 16, 16);
    packing.clear();
    const auto after = add(packing, 16, 16);
    EXPECT_EQ(after.page, before.page);
    EXPECT_FALSE(packing.use(before));
    EXPECT_TRUE(packing.use(after));
}

}  // namespace
