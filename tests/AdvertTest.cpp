// Adverts in the game: the rewarded advert that earns a revive, and a service that fails.
#include "services/MenuServices.h"
#include "services/RewardedAdvert.h"
#include "tests/FrontEndFixture.h"

namespace swarm::test {
namespace {

using AdvertTest = FrontEndTest;

TEST_F(AdvertTest, ARewardedAdvertRevivesOnlyWhenWatchedToItsEndAndOnceItHasClosed) {
    enum class Watch { NoAdvert, ClosedEarly, ToTheEnd };
    for (const Watch watch : {Watch::NoAdvert, Watch::ClosedEarly, Watch::ToTheEnd}) {
        SCOPED_TRACE(static_cast<int>(watch));
        useAdverts(watch == Watch::NoAdvert ? platform::AdFill::NoFill : platform::AdFill::Normal);
        load("game");
        t.seconds(2);
        offerARevive();
        const float score = Round::score;
        ASSERT_TRUE(press("revive"));
        if (watch == Watch::NoAdvert) {
            // The revive comes in the next frame.
            t.frames(1);
            EXPECT_FALSE(shown("ReviveBlock"));
            EXPECT_FALSE(Pause::GameIsPaused);
            EXPECT_EQ(starter().end.revives(), 0);
            continue;
        }
        t.frames(1);
        const AdvertCard* card = find<AdvertCard>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->kind(), platform::AdKind::Rewarded);
        EXPECT_EQ(find<RewardedAdvert>()->rewardedAd().state(), "showing");
        t.seconds(watch == Watch::ClosedEarly ? 3 : AdvertCard::kRewardedSeconds);
        EXPECT_TRUE(shown("ReviveBlock")) << "the game waits under the card";
        EXPECT_EQ(Round::score, score);
        ASSERT_TRUE(press("adClose"));
        t.frames(3);
        EXPECT_EQ(find<AdvertCard>(), nullptr);
        if (watch == Watch::ClosedEarly) {
            EXPECT_TRUE(shown("ReviveBlock")) << "no reward: the offer stays open";
            EXPECT_TRUE(Pause::GameIsPaused);
            EXPECT_EQ(starter().end.revives(), 1);
            EXPECT_FALSE(RewardedAdvert::adPlayed);
        } else {
            EXPECT_FALSE(shown("ReviveBlock"));
            EXPECT_FALSE(Pause::GameIsPaused);
            EXPECT_EQ(starter().end.revives(), 0);
            EXPECT_LT(Round::spiderCounter, 100);
        }
        // The next advert was asked for as the card came up.
        t.seconds(2);
        EXPECT_EQ(find<RewardedAdvert>()->rewardedAd().state(), "loaded");
    }
}

// Offline, a minute of failing loads: each try waits longer than the one before, and the game
// never waits for an advert.
TEST_F(AdvertTest, AMinuteOfFailingLoadsTriesSparinglyAndNeverHoldsTheGame) {
    useAdverts(platform::AdFill::FailingLoads);
    load("menu");
    const std::size_t objects = t.scene().objectCount();
    t.seconds(60);
    const std::uint64_t menuLoads = t.engine.adverts().requests();
    EXPECT_GE(menuLoads, 5u);
    EXPECT_LE(menuLoads, 7u) << "tries after 1, 2, 4, 8, 16 s";
    EXPECT_EQ(t.scene().objectCount(), objects);
    EXPECT_EQ(find<MenuServices>()->interstitial().state(), "retrying");
    ASSERT_TRUE(press("play"));
    t.frames(2);
    ASSERT_EQ(scene(), "game");

    t.seconds(60);
    EXPECT_LE(t.engine.adverts().requests() - menuLoads, 7u);
    offerARevive();
    ASSERT_TRUE(press("revive"));
    t.frames(1);
    EXPECT_FALSE(shown("ReviveBlock")) << "the revive comes at once";
}

}  // namespace
}  // namespace swarm::test
