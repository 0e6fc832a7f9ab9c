// The game controller's own frame: start-up, live count, pause, score clock, danger music,
// spawning and sleep waves, on the real game scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/GameSceneFixture.h"

namespace swarm::test {
namespace {

using StarterTest = GameSceneTest;

TEST_F(StarterTest, NewGameHasSevenSpidersNoScoreAndAnEmptyCharge) {
    // Leftovers of the game before must not leak into the new one.
    Round::score = 321;
    Round::inRow = 9;
    starter().beam.LoaderBar->setValue(40);
    t.engine.loadScene("game");
    t.frames(1);
    EXPECT_EQ(spiderObjects().size(), 7u);
    EXPECT_EQ(Round::spiderCounter, 7);
    EXPECT_LT(Round::score, 0.1f);
    EXPECT_EQ(Round::inRow, 0);
    EXPECT_EQ(starter().scoreBoardObj->get<Label>()->text, "0");
    EXPECT_EQ(charge(), 0);
    EXPECT_EQ(starter().music.backGround->clip.name, "bgm");
    EXPECT_TRUE(starter().music.backGround->isPlaying());
}

TEST_F(StarterTest, ANewGameClearsTheFlagsTheLastOneLeftSet) {
    // A game left in the middle of a freeze, a cure, a burst bubble, a hint or a revive.
    PowerUpFlags::frozenActive = true;
    PowerUpFlags::cure = true;
    PowerUpFlags::bubblePopped = true;
    Round::handActive = true;
    RewardedAdvert::adPlayed = true;
    t.engine.loadScene("game");
    t.frames(1);
    EXPECT_FALSE(PowerUpFlags::frozenActive);
    EXPECT_FALSE(PowerUpFlags::cure);
    EXPECT_FALSE(PowerUpFlags::bubblePopped);
    EXPECT_FALSE(Round::handActive);
    EXPECT_FALSE(RewardedAdvert::adPlayed);
    EXPECT_EQ(starter().end.revives(), 0) << "no revive is granted from the last game's advert";
    EXPECT_EQ(Round::gameoverLimit, 100);
}

TEST_F(StarterTest, LiveCountSkipsDyingSpidersInANewListEveryFrame) {
    auto all = spiderObjects();
    ASSERT_EQ(all.size(), 7u);
    all[1]->get<Spider>()->IsDestroy = true;
    all[4]->get<Spider>()->IsDestroy = true;
    t.frames(1);
    const auto& live = starter().liveSpiders();
    EXPECT_EQ(Round::spiderCounter, 5);
    ASSERT_EQ(live.size(), 5u);
    const std::vector<GameObject*> expected = {all[0], all[2], all[3], all[5], all[6]};
    for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i].get(), expected[i]) << i;
}

TEST_F(StarterTest, PauseHoldsScoreSpawningAndSound) {
    const float score = Round::score;
    const std::uint64_t newest = newestSerial();
    Pause::GameIsPaused = true;
    t.seconds(3);
    EXPECT_EQ(Round::score, score);
    EXPECT_EQ(countCreatedAfter(newest), 0);
    EXPECT_TRUE(t.engine.audio().paused());

    Pause::GameIsPaused = false;
    t.frames(1);
    EXPECT_FALSE(t.engine.audio().paused());
    EXPECT_GT(Round::score, score);
}

TEST_F(StarterTest, ScoreDisplayRoundsHalvesToEven) {
    struct Case { float score; const char* shown; };
    const Case cases[] = {{2.5f, "2"}, {3.5f, "4"}, {2.4f, "2"}, {2.6f, "3"}, {0, "0"}, {1234.5f, "1234"}};
    t.engine.time().timeScale = 0;  // the clock adds nothing, so the display shows the value set
    for (const Case& c : cases) {
        Round::score = c.score;
        t.frames(1);
        EXPECT_EQ(starter().scoreBoardObj->get<Label>()->text, c.shown) << c.score;
    }
}

TEST_F(StarterTest, DangerMusicFollowsTheMarginAroundAScoreOf540) {
    struct Step { float score; int live; float margin; const char* music; };
    const Step steps[] = {
        {540, 90, 10, "bgm"}, {540, 91, 10, "dangerBgm"}, {540, 90, 10, "bgm"},
        {541, 90, 20, "dangerBgm"}, {541, 80, 20, "bgm"}, {541, 81, 20, "dangerBgm"},
        {540, 81, 10, "bgm"},
    };
    t.engine.time().timeScale = 0;  // holds the score where it is set
    for (const Step& s : steps) {
        Round::score = s.score;
        setLiveCount(s.live);
        t.frames(1);
        const AudioSource& music = *starter().music.backGround.get();
        EXPECT_EQ(starter().dangerMargin(), s.margin) << s.score << " / " << s.live;
        EXPECT_EQ(music.clip.name, s.music) << s.score << " / " << s.live;
        EXPECT_TRUE(music.isPlaying()) << s.score << " / " << s.live;
    }
}

TEST_F(StarterTest, SpawnTicksComeFasterAsTheScoreGrows) {
    struct Case { float score; float period; };
    // Up to 300 the interval of 2 s wins; above, the table rules every third frame.
    const Case cases[] = {{10, 2.0f},   {150, 2.0f},  {250, 2.0f},  {350, 1.5f},  {600, 1.0f},
                          {800, 0.9f},  {1500, 0.8f}, {3000, 0.7f}, {8000, 0.54f}};
    for (const Case& c : cases) {
        Round::score = c.score;
        untilSpawnTick();
        const float period = static_cast<float>(untilSpawnTick()) * TestEngine::kStep;
        EXPECT_GE(period, c.period - 1e-3f) << c.score;
        EXPECT_LT(period, c.period + 3.5f * TestEngine::kStep) << c.score;
    }
}

TEST_F(StarterTest, AShortIntervalFallsBackToTwoSecondsNearTheLimit) {
    struct Case { int live; float period; };
    // Score 8000: the margin is 20, so danger starts above 80 live spiders.
    const Case cases[] = {{60, 0.54f}, {85, 1.0f}};
    starter().interval = 1;
    for (const Case& c : cases) {
        Round::score = 8000;
        untilSpawnTick();
        setLiveCount(c.live);
        const float period = static_cast<float>(untilSpawnTick()) * TestEngine::kStep;
        EXPECT_GE(period, c.period - 1e-3f) << c.live;
        EXPECT_LT(period, c.period + 3.5f * TestEngine::kStep) << c.live;
    }
}

TEST_F(StarterTest, SpawnTickCreatesSpidersByScoreAndLiveCount) {
    struct Case { float score; int live; int spawned; };
    const Case cases[] = {
        {100, 7, 1},    // up to 100 points: one spider at once
        {150, 11, 4},   // above: a routine, 4 spiders while 11 or fewer live
        {150, 12, 2},   // and 2 from 12 on
        {50, 100, 1},   // the limit itself still spawns
        {50, 101, 0},   // beyond it the end of the game is decided instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score << ", live " << c.live);
        Pause::GameIsPaused = false;
        Round::score = 10;
        setLiveCount(7);  // keeps the field under the limit until the tick that counts
        untilSpawnTick();
        setLiveCount(c.live);
        const std::uint64_t before = newestSerial();
        untilSpawnTickAtScore(c.score);
        EXPECT_EQ(countCreatedAfter(before), c.spawned > 0 ? 1 : 0);
        // Holding the game keeps further ticks away while a routine goes on spawning.
        Pause::GameIsPaused = true;
        for (int step = 1; step <= 4; ++step) {
            t.seconds(step == 1 ? 0.35f : 0.7f);
            EXPECT_EQ(countCreatedAfter(before), std::min(step, c.spawned)) << "after " << step << " halves";
        }
        t.seconds(1);
        EXPECT_EQ(countCreatedAfter(before), c.spawned);
    }
}

TEST_F(StarterTest, SleepWavePicksAThirdInSinglePrecisionNeverTheLast) {
    struct Case { int live; std::size_t picks; };
    const Case cases[] = {{10, 3}, {11, 4}, {50, 16}, {100, 31}, {1, 1}, {0, 0}};
    Round::handActive = true;  // no bump wakes a sleeper behind the wave's back
    for (const Case& c : cases) {
        setLiveCount(c.live);  // keeps the field under the limit until the tick that counts
        untilSpawnTick();
        setLiveCount(c.live);
        untilSpawnTick();
        const auto& live = starter().liveSpiders();
        ASSERT_EQ(live.size(), static_cast<std::size_t>(c.live));
        const auto& picked = starter().sleepers();
        EXPECT_EQ(picked.size(), c.picks) << c.live << " live";
        for (const Ref<Spider>& s : picked) {
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->isSleep);
            if (c.live > 1) {
                EXPECT_FALSE(s.object() == live.back()) << c.live << " live";
            }
        }
        if (c.live == 1) {
            EXPECT_TRUE(picked.front().object() == live.front());
        }
    }
}

TEST_F(StarterTest, WithTwoLiveSpidersEveryWavePicksTheFirst) {
    for (int wave = 0; wave < 8; ++wave) {
        untilSpawnTick();
        setLiveCount(2);
        untilSpawnTick();
        const auto& live = starter().liveSpiders();
        ASSERT_EQ(live.size(), 2u);
        ASSERT_EQ(starter().sleepers().size(), 1u);
        EXPECT_TRUE(starter().sleepers().front().object() == live.front()) << "wave " << wave;
    }
}

TEST_F(StarterTest, SleepWaveWakesThePreviousSleepersUnlessFrozenOrSmoked) {
    Round::handActive = true;  // only waves wake sleepers here, no bumps
    untilSpawnTick();
    setLiveCount(20);
    untilSpawnTick();
    const std::vector<Ref<Spider>> first = starter().sleepers();
    ASSERT_FALSE(first.empty());

    // While the freeze acts nobody wakes and the list keeps growing.
    PowerUpFlags::frozenActive = true;
    untilSpawnTick();
    const std::vector<Ref<Spider>> grown = starter().sleepers();
    ASSERT_GT(grown.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(grown[i].object() == first[i].object());
    for (const Ref<Spider>& s : grown) EXPECT_TRUE(s->isSleep);

    // The first wave after it wakes them all, except a smoked one.
    PowerUpFlags::frozenActive = false;
    const Ref<Spider> smoked = grown.front();
    smoked->isSmoked = true;
    untilSpawnTick();
    const auto& now = starter().sleepers();
    auto pickedAgain = [&](const Ref<Spider>& s) {
        return std::any_of(now.begin(), now.end(), [&](const Ref<Spider>& n) { return n.object() == s.object(); });
    };
    EXPECT_TRUE(smoked->isSleep);
    EXPECT_FALSE(pickedAgain(smoked));
    for (const Ref<Spider>& s : grown) {
        if (!(s.object() == smoked.object()) && !pickedAgain(s)) {
            EXPECT_FALSE(s->isSleep);
        }
    }
}

TEST_F(StarterTest, SleepWaveSkipsSmokedAndOldInfectedSpiders) {
    struct Case { const char* field; bool smoked; bool old; bool radiating; std::size_t picks; };
    // Ten live spiders, all alike: three picks, each kept or skipped.
    const Case cases[] = {
        {"plain", false, false, false, 3},
        {"smoked", true, false, false, 0},
        {"young and infected", false, false, true, 3},
        {"old and infected", false, true, true, 0},
    };
    Round::handActive = true;  // no bump wakes anyone
    for (const Case& c : cases) {
        untilSpawnTick();
        clearField();
        t.frames(1);
        setLiveCount(10);
        t.frames(1);
        for (GameObject* o : spiderObjects()) {
            Spider& s = *o->get<Spider>();
            s.isSmoked = c.smoked;
            if (c.old) {
                s.timer = 70;
                s.tooOld = true;
            }
            if (c.radiating) s.radiation->play();
        }
        untilSpawnTick();
        ASSERT_EQ(starter().liveSpiders().size(), 10u) << c.field;
        EXPECT_EQ(starter().sleepers().size(), c.picks) << c.field;
    }
}

TEST_F(StarterTest, SleepersStayAsleepWhileTheHintHandShowsButAreForgotten) {
    // Past the first games: the first-play hints' own hand would come and go on its own timer.
    t.engine.prefs().setInt("HasLaunched", 1);
    t.engine.loadScene("game");
    t.frames(1);
    Round::handActive = true;  // as the hint sets it; it also keeps bumps from waking anyone
    untilSpawnTick();
    setLiveCount(20);
    untilSpawnTick();
    const std::vector<Ref<Spider>> first = starter().sleepers();
    starter().tutorial.hand->setActive(true);
    untilSpawnTick();
    for (const Ref<Spider>& s : first) EXPECT_TRUE(s->isSleep);

    // The list was emptied all the same: once the hand has gone, the next wave wakes only its own.
    starter().tutorial.hand->setActive(false);
    const std::vector<Ref<Spider>> second = starter().sleepers();
    untilSpawnTick();
    const auto& third = starter().sleepers();
    auto in = [](const std::vector<Ref<Spider>>& list, const Ref<Spider>& s) {
        return std::any_of(list.begin(), list.end(), [&](const Ref<Spider>& n) { return n.object() == s.object(); });
    };
    for (const Ref<Spider>& s : first) {
        if (!in(second, s) && !in(third, s)) {
            EXPECT_TRUE(s->isSleep);
        }
    }
    for (const Ref<Spider>& s : second) {
        if (!in(third, s)) {
            EXPECT_FALSE(s->isSleep);
        }
    }
}

}  // namespace
}  // namespace swarm::test
