// The graphics card's batches, as the window and the page draw them: per page and blend mode in
// drawing order, the light between what it covers and what shines by itself, and a picture whose
// atlas page was emptied packed in again rather than drawn from someone else's texels.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/compose/WorldBatches.h"

namespace {

using platform::compose::Batch;
using platform::compose::Pixmap;
using platform::compose::WorldBatches;
using platform::draw::Frame;
using platform::draw::WorldSprite;

// Square pictures of `side` texels, by name; a dissolve's rim is a picture of its own.
struct Pictures final : platform::compose::WorldPictures {
    explicit Pictures(int side) {
        const std::vector<std::uint32_t> opaque(static_cast<std::size_t>(side * side), 0xffffffffu);
        pixmap = Pixmap::fromStraight(opaque.data(), side, side, side);
        rim = pixmap;
    }
    int find(const platform::Sprites&, const std::string& sprite) override {
        return numbers.try_emplace(sprite, static_cast<int>(numbers.size())).first->second;
    }
    Look look(int, float, int step) override {
        ++looks;
        return {&pixmap, step > 0 ? &rim : nullptr};
    }
    std::uint64_t freeings() const override { return 0; }
    std::map<std::string, int> numbers;
    Pixmap pixmap, rim;
    int looks = 0;
};

struct Pages final : platform::compose::AtlasPages {
    int side = 0;  // 0: as large as the atlas likes
    int largestSide() const override { return side; }
    bool open(int, int) override { return ++opened, true; }
    void upload(int, int, int, int, int, const std::uint32_t*) override { ++uploads; }
    void drop() override {}
    int opened = 0, uploads = 0;
};

struct Scene {
    platform::Sprites sprites{"unused"};
    std::vector<std::string> names;
    Frame frame;
    Scene() {
        frame.sprites = &sprites;
        frame.viewportSize = {100, 100};
        frame.hasWorld = true;
        frame.worldWidth = frame.worldHeight = 100;
        names.reserve(16);
    }
    WorldSprite& add(const std::string& name) {
        names.push_back(name);
        WorldSprite& s = frame.world.emplace_back();
        s.sprite = &names.back();
        s.pictureSize = {10, 10};
        s.centreX = s.centreY = 50;
        s.width = s.height = 10;
        return s;
    }
};

TEST(WorldBatches, SpritesGoInBatchesPerPageAndBlendWithTheLightBetweenWhatItCoversAndWhatShines) {
    Pictures pictures(10);
    Pages pages;
    WorldBatches batches(pictures, pages);
    Scene scene;
    scene.add("a");
    scene.add("a").tint = {255, 0, 0, 128};
    scene.add("b").additive = true;
    scene.add("a").dissolveStep = 3;
    scene.add("a").emissive = true;
    scene.frame.light = {true, true, 0.2f, 50, 50, 10, 30, {0.5f, 0.5f, 0.5f}};
    ASSERT_TRUE(batches.plan(scene.frame, {}));

    struct Expected {
        int texture;
        Batch::Blend blend;
        int quads;
    };
    const std::vector<Expected> expected{{0, Batch::Blend::Over, 2}, {0, Batch::Blend::Add, 1}, {0, Batch::Blend::Over, 1},
                                         // the disc and the four sides around it
                                         {Batch::kLight, Batch::Blend::Multiply, 5},
                                         // the dissolve's rim, added, and the emissive sprite: in the dark too
                                         {0, Batch::Blend::Add, 1}, {0, Batch::Blend::Over, 1}};
    ASSERT_EQ(batches.batches().size(), expected.size());
    int quads = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Batch& b = batches.batches()[i];
        EXPECT_EQ(b.texture, expected[i].texture);
        EXPECT_EQ(b.blend, expected[i].blend);
        EXPECT_EQ(b.quads, expected[i].quads);
        EXPECT_EQ(b.firstQuad, quads);
        quads += b.quads;
    }
    EXPECT_EQ(batches.vertices().size(), static_cast<std::size_t>(quads) * 4);
    // The tint goes premultiplied, as the atlas's texels are.
    EXPECT_EQ(batches.vertices()[4].color, (platform::draw::Rgba8{128, 0, 0, 128}));
    EXPECT_EQ(pages.opened, 1);

    // The light's texels are made again only when its look changes; around the disc they are ambient.
    const std::uint64_t version = batches.lightVersion();
    ASSERT_TRUE(batches.plan(scene.frame, {}));
    EXPECT_EQ(batches.lightVersion(), version);
    EXPECT_EQ(batches.lightTexels().front(), 0xff333333u);
    scene.frame.light.add = {0.9f, 0.1f, 0.1f};
    ASSERT_TRUE(batches.plan(scene.frame, {}));
    EXPECT_NE(batches.lightVersion(), version);
}

TEST(WorldBatches, APictureWhosePageWasEmptiedIsPackedInAgain) {
    Pictures pictures(10);
    Pages pages;
    pages.side = 16;  // one picture a page
    WorldBatches batches(pictures, pages);
    Scene full;
    for (int i = 0; i < WorldBatches::kAtlasPages; ++i) full.add("p" + std::to_string(i));
    ASSERT_TRUE(batches.plan(full.frame, {}));
    EXPECT_EQ(pages.opened, WorldBatches::kAtlasPages);
    const int uploads = pages.uploads, looks = pictures.looks;

    // Drawn again, they come from the atlas.
    ASSERT_TRUE(batches.plan(full.frame, {}));
    EXPECT_EQ(pages.uploads, uploads);
    EXPECT_EQ(pictures.looks, looks);

    // A new one empties a page; the picture that was there is packed in again when it next shows.
    Scene other;
    other.add("new");
    ASSERT_TRUE(batches.plan(other.frame, {}));
    ASSERT_EQ(batches.batches().size(), 1u);
    const int emptied = batches.batches().front().texture;
    Scene before;
    before.add("p" + std::to_string(emptied));
    ASSERT_TRUE(batches.plan(before.frame, {}));
    EXPECT_EQ(pages.uploads, uploads + 2);
    EXPECT_EQ(pictures.looks, looks + 2);
    ASSERT_EQ(batches.batches().size(), 1u);
    EXPECT_NE(batches.batches().front().texture, -1);
}

}  // namespace
