// The gold shower over the bonus message, on the real game scene.
#include <gtest/gtest.h>

#include "presentation/GoldShower.h"
#include "tests/GameSceneFixture.h"

namespace swarm::test {
namespace {

struct GoldShowerTest : GameSceneTest {
    ParticleEmitter& gold() { return *t.scene().find("gold")->get<ParticleEmitter>(); }
    // The bonus message held at an alpha, its own fade stopped.
    void showBonus(bool shown, float alpha) {
        GameObject& bonus = *starter().bonus;
        bonus.setActive(shown);
        bonus.get<AnimationPlayer>()->stop();
        bonus.get<Label>()->color.a = alpha;
    }
};

TEST_F(GoldShowerTest, GoldFloatsWhileTheMessageIsOpaqueAndFalls04SecondsAfterItsLastOpaqueFrame) {
    struct Case { int opaqueFrames; };
    for (const Case c : {Case{1}, Case{60}}) {
        SCOPED_TRACE(c.opaqueFrames);
        showBonus(true, 1);
        for (int i = 0; i < c.opaqueFrames; ++i) {
            t.frames(1);
            EXPECT_TRUE(gold().isPlaying());
            EXPECT_EQ(gold().gravityModifier, 0);
        }
        // Fading: nothing new starts, the gold goes on.
        showBonus(true, 0.5f);
        t.seconds(0.35f);
        EXPECT_TRUE(gold().isPlaying());
        EXPECT_EQ(gold().gravityModifier, 0);
        t.seconds(0.1f);
        EXPECT_EQ(gold().gravityModifier, 1);
        showBonus(false, 0.5f);
        t.frames(1);
        EXPECT_FALSE(gold().isPlaying());
    }
}

TEST_F(GoldShowerTest, AnOpaqueMessageWhileTheClockStandsStillStartsOneWaitOnly) {
    showBonus(true, 1);
    t.frames(1);
    const std::size_t routines = t.scene().routines().count();
    t.engine.time().timeScale = 0;
    t.frames(300);
    EXPECT_LE(t.scene().routines().count(), routines);
    t.engine.time().timeScale = 1;
    showBonus(false, 1);
    t.seconds(0.5f);
    EXPECT_EQ(gold().gravityModifier, 1) << "the last write still wins";
    EXPECT_FALSE(gold().isPlaying());
}

TEST_F(GoldShowerTest, AStreakMessageBringsTheGold) {
    for (int i = 0; i < 4; ++i) tap(sleepingSpider({-1.0f + 0.8f * static_cast<float>(i), 1}));
    ASSERT_TRUE(starter().bonus->activeSelf());
    t.frames(2);
    EXPECT_TRUE(gold().isPlaying());
    EXPECT_FALSE(gold().particles().empty());
}

}  // namespace
}  // namespace swarm::test
