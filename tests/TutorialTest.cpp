// The first-play hints on the real game scene, from empty preferences: the hand on the first
// sleeper, "Touch 'n' Hold" on a full charge, "Slide" at the blade, and "HasLaunched" kept at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/draw/FrameBuilder.h"

#include "tests/GameSceneFixture.h"

namespace swarm::test {
namespace {

struct TutorialTest : GameSceneTest {
    GameObject& hand() { return *starter().tutorial.hand; }
    GameObject& hint() { return *starter().tutorial.TutText; }
    std::string hintText() { return hint().get<Label>()->text; }
    std::string handClip() { return hand().get<AnimationPlayer>()->currentClip(); }
    // What the device keeps: the saved file, as a killed game would leave it.
    int storedLaunched() { return platform::Prefs(t.prefsDir).getInt("HasLaunched", -1); }

    // Runs until a wave puts someone to sleep; that spider.
    Spider* untilFirstSleeper() {
        for (int wave = 0; wave < 10; ++wave) {
            untilSpawnTick();
            if (!starter().sleepers().empty()) return starter().sleepers().front().get();
        }
        ADD_FAILURE() << "nobody fell asleep";
        return nullptr;
    }
    void untilHandGone() {
        for (int n = 0; n < 400 && hand().activeSelf(); ++n) t.frames(1);
        ASSERT_FALSE(hand().activeSelf());
    }
    // The streak puts the blade out in one frame; the hints look for it from the next.
    void putBladeOut() {
        Round::inRow = 16;
        starter().touch.bladeBar->setValue(16);
        t.frames(2);
    }
};

TEST_F(TutorialTest, EachHintComesOnceInItsSituationAndThenTheTutorialIsKept) {
    ASSERT_TRUE(starter().tutorial.firstTime);
    EXPECT_FALSE(hand().activeSelf());
    const std::string sceneText = hintText();

    // The first sleeper gets the hand, tapping on it; the scene's own text shows.
    Spider* sleeper = untilFirstSleeper();
    ASSERT_NE(sleeper, nullptr);
    EXPECT_TRUE(hand().activeSelf());
    EXPECT_TRUE(hint().activeSelf());
    EXPECT_EQ(hintText(), sceneText);
    EXPECT_TRUE(Round::handActive);
    EXPECT_EQ(hand().position(), sleeper->object().position());
    EXPECT_EQ(handClip(), "touch");
    t.seconds(0.6f);
    EXPECT_EQ(handClip(), "toucheffect");

    // A full charge meanwhile waits for that hand to go.
    starter().beam.LoaderBar->setValue(80);
    t.seconds(1);
    EXPECT_EQ(hintText(), sceneText);
    untilHandGone();
    EXPECT_FALSE(Round::handActive);
    t.frames(1);
    EXPECT_TRUE(hand().activeSelf());
    EXPECT_EQ(hintText(), "Touch 'n' Hold");
    EXPECT_EQ(hand().position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(handClip(), "touchHold");
    untilHandGone();
    EXPECT_FALSE(hint().activeSelf());
    EXPECT_EQ(storedLaunched(), -1);

    // The blade brings the last one; the tutorial is kept on disk at once.
    starter().beam.LoaderBar->setValue(0);
    putBladeOut();
    EXPECT_TRUE(hand().activeSelf());
    EXPECT_EQ(hintText(), "Slide");
    EXPECT_EQ(handClip(), "touchSlide");
    t.frames(1);
    EXPECT_FALSE(starter().tutorial.firstTime);
    EXPECT_EQ(storedLaunched(), 1);
    t.seconds(5);
    EXPECT_FALSE(hand().activeSelf());
    EXPECT_FALSE(hint().activeSelf());

    // A new game arms no hint.
    t.engine.loadScene("game");
    t.frames(1);
    EXPECT_FALSE(starter().tutorial.firstTime);
    starter().beam.LoaderBar->setValue(80);
    untilFirstSleeper();
    putBladeOut();
    t.frames(2);
    EXPECT_FALSE(hand().activeSelf());
}

TEST_F(TutorialTest, NoHintPointsAtASpiderTheWaveCouldNotPutToSleep) {
    // Old spiders that do not radiate yet are picked, but stay awake.
    clearField();
    t.frames(1);
    untilSpawnTick();  // a wave over an empty field
    setLiveCount(10);
    t.frames(1);
    for (GameObject* o : spiderObjects()) {
        Spider& s = *o->get<Spider>();
        s.timer = 70;
        s.tooOld = true;
    }
    untilSpawnTick();
    EXPECT_FALSE(starter().sleepers().empty()) << "the wave did pick";
    EXPECT_FALSE(hand().activeSelf());
    EXPECT_TRUE(starter().tutorial.firstTimeTouch);
    setLiveCount(0);
    setLiveCount(10);
    ASSERT_NE(untilFirstSleeper(), nullptr);
    EXPECT_TRUE(hand().activeSelf());
}

TEST_F(TutorialTest, AGameLeftOrLostBeforeTheLastHintLeavesTheTutorialDue) {
    untilFirstSleeper();
    ASSERT_TRUE(Round::handActive);
    // Left within the hint's 5 s: bumps wake spiders again in the next game.
    t.engine.loadScene("game");
    t.frames(1);
    EXPECT_FALSE(Round::handActive);
    EXPECT_TRUE(starter().tutorial.firstTime);

    // Lost before the blade was ever earned.
    untilFirstSleeper();
    setLiveCount(110);
    for (int tick = 0; tick < 3 && !starter().end.over(); ++tick) untilSpawnTick();
    ASSERT_TRUE(starter().end.over());
    t.seconds(6);
    EXPECT_EQ(storedLaunched(), -1);
    t.engine.loadScene("game");
    t.frames(1);
    EXPECT_TRUE(starter().tutorial.firstTime && starter().tutorial.firstTimeTouch && starter().tutorial.firstTimeBeam && starter().tutorial.firstTimeDrag);
}

// What a frame shows of the hint, the hand and the bubble.
struct Leftovers {
    bool hintText = false, hand = false, bubble = false;
};

// The hint's line once peeked out at both sides of the pause card and stayed under the end
// screen, and a bubble floated behind "New Best Score".
TEST_F(TutorialTest, HintsHandAndBubbleShowOnlyInPlayNotUnderAPanelOrTheEndScreen) {
    platform::draw::FrameBuilder frames;
    const auto shows = [&] {
        const Vec2 screen = t.engine.device().screenSize();
        const platform::draw::Frame& frame = frames.build(t.engine, screen, 1);
        Leftovers seen;
        for (const auto& item : frame.ui)
            if (item.kind == platform::draw::UiItem::Kind::Text && *item.text == hintText()) seen.hintText = true;
        for (const auto& sprite : frame.world) {
            if (*sprite.sprite == "sprites/hand.svg") seen.hand = true;
            if (*sprite.sprite == "sprites/bubble.svg") seen.bubble = true;
        }
        return seen;
    };
    auto sendBubble = [&] {
        starter().delivery.bubbleStart = 0;
        t.frames(2);
        ASSERT_TRUE(t.scene().find("bubble")->activeSelf());
    };
    untilFirstSleeper();
    sendBubble();
    Leftovers inPlay = shows();
    t.seconds(1.5f);  // up into view
    inPlay = shows();
    ASSERT_TRUE(inPlay.hintText && inPlay.hand && inPlay.bubble) << inPlay.hintText << inPlay.hand << inPlay.bubble;

    struct Panel {
        const char* name;
        std::function<void()> open, close;
    };
    const auto press = [&](const char* id) {
        for (Button* b : t.scene().list<Button>())
            if (b->id == id) return b->click();
        return false;
    };
    const Panel panels[] = {
        {"pause panel", [&] { ASSERT_TRUE(press("pause")); }, [&] { ASSERT_TRUE(press("resume")); }},
        {"question", [&] { ASSERT_TRUE(press("close")); }, [&] { ASSERT_TRUE(press("leaveNo")); }},
        {"revive offer", [&] { starter().end.ReviveBlock->setActive(true); Pause::GameIsPaused = true; },
         [&] { starter().end.ReviveBlock->setActive(false); Pause::GameIsPaused = false; }},
    };
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.name);
        panel.open();
        t.frames(2);
        const Leftovers under = shows();
        EXPECT_FALSE(under.hintText);
        EXPECT_FALSE(under.hand);
        panel.close();
        t.frames(2);
        inPlay = shows();
        EXPECT_TRUE(inPlay.hintText && inPlay.hand) << "back in play, the hint is back";
    }

    setLiveCount(110);
    for (int tick = 0; tick < 3 && !starter().end.over(); ++tick) untilSpawnTick();
    ASSERT_TRUE(starter().end.over());
    t.frames(1);
    const Leftovers atTheEnd = shows();
    EXPECT_FALSE(atTheEnd.hintText);
    EXPECT_FALSE(atTheEnd.hand);
    EXPECT_FALSE(atTheEnd.bubble);
}

}  // namespace
}  // namespace swarm::test
