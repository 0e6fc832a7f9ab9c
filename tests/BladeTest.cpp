// The blade on the real game scene: it follows the finger, kills and scores what it touches but
// old and dying spiders, sprays their colour and hums while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spiders/Blade.h"
#include "tests/GameSceneFixture.h"

namespace swarm::test {
namespace {

constexpr float kStep = TestEngine::kStep;

struct BladeTest : GameSceneTest {
    void SetUp() override {
        GameSceneTest::SetUp();
        untilSpawnTick();
        clearField();
        Round::score = 10;
        t.frames(1);
    }
    GameObject& blade() { return *starter().touch.dragPiece; }
    Blade& drag() { return *blade().get<Blade>(); }
    // A streak of 16 puts the blade out for 8 s, standing where it is put.
    void bladeOut(Vec3 at) {
        starter().touch.bonus->get<Label>()->text = "15 in a Row";
        Round::inRow = 16;
        starter().touch.bladeBar->setValue(16);
        t.frames(1);
        ASSERT_TRUE(blade().activeSelf());
        blade().setPosition(at);
        t.frames(1);
    }
    std::vector<AudioEvent> dragEvents() {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : t.engine.audio().takeEvents())
            if (e.clip == "drag") out.push_back(e);
        return out;
    }
};

TEST_F(BladeTest, ARestingOrMovingFingerPullsTheBladeAndOneThatBeganOrEndedDoesNot) {
    bladeOut({0, 0, 0});
    const Vec3 finger{2, 1, 0};
    const Vec2 screen = screenPoint(finger);
    auto expectPull = [&](bool pulled) {
        const Vec3 before = blade().position();
        t.frames(1);
        const Vec3 expected = pulled ? before + (finger - before) * (Blade::speed * kStep) : before;
        EXPECT_NEAR(blade().position().x, expected.x, 1e-4f);
        EXPECT_NEAR(blade().position().y, expected.y, 1e-4f);
    };
    t.engine.input().fingerDown(0, screen);
    expectPull(false);  // began
    expectPull(true);   // stationary
    t.engine.input().fingerMove(0, screen + Vec2{0.5f, 0});
    expectPull(true);   // moved
    t.engine.input().fingerUp(0, screen);
    expectPull(false);  // ended
    expectPull(false);  // gone
    // About half the way in a second.
    t.engine.input().fingerDown(1, screen);
    t.frames(1);
    const float away = (finger - blade().position()).length();
    t.seconds(1);
    EXPECT_NEAR((finger - blade().position()).length() / away, 0.5f, 0.03f);
}

TEST_F(BladeTest, ItKillsAndScoresWhatItTouchesButOldAndDyingSpiders) {
    struct Case { const char* what; bool violet; bool old; bool dying; float points; const char* sound; };
    const Case cases[] = {
        {"green", false, false, false, 2, "greenKill"}, {"violet", true, false, false, 4, "violetKill"},
        {"old", true, true, false, 0, nullptr},           {"dying", false, false, true, 0, nullptr},
    };
    bladeOut({-2, -4, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spider& s = sleepingSpider({1.0f, 1.0f}, c.violet);
        s.tooOld = c.old;
        s.IsDestroy = c.dying;
        // Long enough at rest for the physics to let both bodies sleep.
        t.seconds(1);
        const float score = Round::score;
        const std::int32_t streak = Round::inRow;
        const float charge = this->charge();
        oneShots();
        blade().setPosition({0.6f, 1.0f, 0});  // overlapping: the next step's contact
        t.frames(1);
        EXPECT_NEAR(Round::score - score - kStep, c.points, 1e-3f);
        EXPECT_EQ(s.bladeTouched, c.sound != nullptr);
        const auto sounds = oneShots();
        EXPECT_EQ(sounds.size(), c.sound ? 1u : 0u);
        if (c.sound && !sounds.empty()) {
            EXPECT_EQ(sounds.front(), c.sound);
        }
        EXPECT_EQ(Round::inRow, streak) << "blade kills are no streak";
        EXPECT_EQ(this->charge(), charge) << "nor a charge";
        blade().setPosition({-2, -4, 0});
        t.frames(1);
        if (!s.IsDestroy || c.dying) t.scene().destroy(s.object());
        t.frames(40);
    }
}

TEST_F(BladeTest, AKillSpraysTheSplashColourUnlessTheSpiderIsGoneFirst) {
    bladeOut({-2, -4, 0});
    ParticleEmitter& spill = *drag().spill.get();
    for (const bool goneFirst : {false, true}) {
        SCOPED_TRACE(goneFirst ? "gone first" : "still there");
        Spider& s = awakeSpider({1, 1});
        blade().setPosition({0.6f, 1, 0});
        t.frames(1);
        ASSERT_TRUE(s.bladeTouched);
        GameObject& body = s.object();
        if (goneFirst) t.scene().destroy(body);
        t.seconds(0.1f);
        EXPECT_FALSE(spill.isPlaying());
        t.seconds(0.1f);
        EXPECT_EQ(spill.isPlaying(), !goneFirst);
        if (!goneFirst) {
            EXPECT_EQ(spill.startColor, body.get<SpriteRenderer>()->color);
            t.seconds(0.8f);
            EXPECT_FALSE(spill.isPlaying());
        }
        blade().setPosition({-2, -4, 0});
        t.seconds(1);
    }
}

TEST_F(BladeTest, TheHumLoopsWhileTheBladeRunsAndEndsWithItsPassWhenItGoes) {
    dragEvents();
    bladeOut({0, 0, 0});
    auto events = dragEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::Play);
    EXPECT_TRUE(drag().playingAudio);
    // Eight seconds later the spinning piece goes and the blade falls: the loop is let run out.
    t.seconds(8.1f);
    events = dragEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::EndLoop);
    EXPECT_FALSE(drag().playingAudio);
    t.seconds(2.5f);
    EXPECT_FALSE(blade().activeSelf());
    EXPECT_TRUE(dragEvents().empty());
    // The next blade starts the loop from its beginning.
    bladeOut({0, 0, 0});
    events = dragEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::Play);
}

}  // namespace
}  // namespace swarm::test
