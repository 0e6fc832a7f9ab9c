// The advert service's threads and the game's side of them, with nothing of the game around
// them: the test script builds these with ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Adverts.h"
#include "services/AdvertSlot.h"

namespace swarm {
namespace {

using platform::AdClock;
using platform::AdDelivery;
using platform::AdEvent;
using platform::AdFill;
using platform::AdKind;
using platform::AdOutcome;

constexpr const char* kUnit = "spider-pub-4417920385516023/6120983457";
constexpr double kFrame = 1.0 / 60;

// Remembers what it was asked to show; the test plays the player.
struct Presenter final : platform::AdPresenter {
    struct Shown {
        AdKind kind;
        std::shared_ptr<platform::AdShowing> showing;
    };
    // Points into the test's own list, which must outlive the service that owns this presenter;
    // declared before the service, it is destroyed after it.
    std::vector<Shown>* shown;
    explicit Presenter(std::vector<Shown>& into) : shown(&into) {}
    void present(AdKind kind, std::shared_ptr<platform::AdShowing> showing) override {
        shown->push_back({kind, std::move(showing)});
    }
};

// Frames of the run's clock, each handing over the service's news.
struct Frames {
    platform::AdService& service;
    double now = 0;
    void run(double seconds) {
        // The 1e-9 taken off absorbs rounding in the summed frames: run(kFrame) is one frame and
        // run(2) is 120, where an exact end could let one more slip in.
        for (const double end = now + seconds - 1e-9; now < end;) {
            now += kFrame;
            service.deliver(now);
        }
    }
};

TEST(AdvertService, LoadsAreAnsweredAfterTheirSecondsOfFramesOnTheServicesThread) {
    // A bad unit fails only after the 1.5 s of a normal load, which tells it from FailingLoads at
    // 0.5 s.
    const struct {
        AdFill fill;
        const char* unit;
        AdOutcome outcome;
        double seconds;
    } cases[] = {
        {AdFill::Normal, kUnit, AdOutcome::Loaded, 1.5},
        {AdFill::NoFill, kUnit, AdOutcome::NoFill, 1.5},
        {AdFill::FailingLoads, kUnit, AdOutcome::Failed, 0.5},
        {AdFill::Slow, kUnit, AdOutcome::Loaded, 8},
        {AdFill::Normal, "not-a-unit", AdOutcome::Failed, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::toString(c.fill) + std::string(" ") + c.unit);
        auto service = platform::makeLocalAdService(c.fill, AdClock::Frames);
        Frames frames{*service};
        // A quarter of a second passes before the load, so an answer timed from the start of the
        // clock instead of from load() would come 15 frames early and fail the test.
        frames.run(0.25);
        auto advert = service->create(AdKind::Rewarded, c.unit);
        std::atomic<bool> offMainThread{false};
        const auto mainThread = std::this_thread::get_id();
        advert->subscribe([&](AdEvent) { offMainThread = std::this_thread::get_id() != mainThread; });
        platform::AdvertInbox inbox(advert);
        advert->load({});
        // Stops two frames short of the answer: for 1.5 s that is 88 frames, and the two below
        // make it 90.
        frames.run(c.seconds - 2 * kFrame);
        EXPECT_FALSE(inbox.takeLoaded() || inbox.takeFailedToLoad()) << "answered early";
        frames.run(2 * kFrame);
        const bool loaded = c.outcome == AdOutcome::Loaded;
        EXPECT_EQ(advert->isLoaded(), loaded);
        EXPECT_EQ(inbox.takeLoaded(), loaded);
        EXPECT_EQ(inbox.takeFailedToLoad(), !loaded);
        EXPECT_FALSE(inbox.takeFailedToLoad()) << "a flag is taken once";
        EXPECT_TRUE(offMainThread);
        frames.run(kFrame);
        EXPECT_TRUE(service->delivered().empty());
        EXPECT_EQ(service->requests(), 1u);
    }
}

TEST(AdvertService, TheLastFrameNamesWhatItHandedOverForARecordingThatPlaysItBack) {
    auto recording = platform::makeLocalAdService(AdFill::Normal, AdClock::Frames);
    Frames frames{*recording};
    auto advert = recording->create(AdKind::Interstitial, kUnit);
    advert->load({});
    std::vector<AdDelivery> heard;
    // Goes frame by frame and stops at the first news, since delivered() would be empty again a
    // frame later. 120 frames are 2 s, enough for the 1.5 s load.
    for (int frame = 0; frame < 120 && heard.empty(); ++frame) {
        frames.run(kFrame);
        heard = recording->delivered();
    }
    ASSERT_EQ(heard, (std::vector<AdDelivery>{{1, AdOutcome::Loaded}}));

    // Played back, the load waits for the recording however long it takes.
    auto playback = platform::makeLocalAdService(AdFill::Normal, AdClock::Recorded);
    Frames later{*playback};
    auto again = playback->create(AdKind::Interstitial, kUnit);
    platform::AdvertInbox inbox(again);
    again->load({});
    // Twenty seconds is past even the slow fill's 8, so no timer of its own answers the load.
    later.run(20);
    EXPECT_FALSE(again->isLoaded());
    playback->replay(heard.front());
    EXPECT_FALSE(again->isLoaded()) << "only between frames";
    later.run(kFrame);
    EXPECT_TRUE(again->isLoaded());
    EXPECT_TRUE(inbox.takeLoaded());
}

TEST(AdvertService, AWindowsLoadsFinishOnAWorkerButReachTheGameOnlyBetweenFrames) {
    auto service = platform::makeLocalAdService(AdFill::FailingLoads, AdClock::RealTime);
    auto advert = service->create(AdKind::Rewarded, kUnit);
    platform::AdvertInbox inbox(advert);
    advert->load({});
    // Let go of before its answer: the answer still comes, and nobody hears it.
    service->create(AdKind::Rewarded, kUnit)->load({});
    // Longer than the half second a failing load takes, and without a deliver(), so the answer is
    // already there but must not have reached the inbox.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(inbox.takeFailedToLoad()) << "the worker's answer waits for the frame loop";
    bool failed = false;
    std::size_t answers = 0;
    // Ends once both loads are answered, the kept advert's and the dropped one's. If one never
    // comes, 300 turns of 5 ms end the wait after some 1.5 s.
    for (int frame = 0; frame < 300 && answers < 2; ++frame) {
        service->deliver(frame * kFrame);
        answers += service->delivered().size();
        failed = failed || inbox.takeFailedToLoad();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(answers, 2u);
    EXPECT_TRUE(failed);
}

TEST(AdvertService, AShownAdvertTellsItsCloseAndOnlyAWatchedRewardedOneItsReward) {
    const struct {
        AdKind kind;
        bool watched;
        bool earned;
    } cases[] = {
        {AdKind::Rewarded, true, true},
        {AdKind::Rewarded, false, false},
        {AdKind::Interstitial, true, false},
    };
    for (const auto& c : cases) {
        std::vector<Presenter::Shown> shown;
        auto service = platform::makeLocalAdService(AdFill::Normal, AdClock::Frames);
        service->setPresenter(std::make_unique<Presenter>(shown));
        Frames frames{*service};
        auto advert = service->create(c.kind, kUnit);
        platform::AdvertInbox inbox(advert);
        advert->load({});
        frames.run(2);
        ASSERT_TRUE(advert->isLoaded());
        advert->show();
        EXPECT_FALSE(advert->isLoaded()) << "a shown advert is used up";
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, c.kind);
        advert->show();
        EXPECT_EQ(shown.size(), 1u) << "shown once";

        if (c.watched) shown[0].showing->watchedToEnd();
        frames.run(kFrame);
        EXPECT_EQ(inbox.takeEarnedReward(), c.earned);
        EXPECT_FALSE(inbox.takeClosed());
        shown[0].showing->closed();
        // The second call must add no news: the next frame brings one close, and the frame after
        // it brings nothing.
        shown[0].showing->closed();
        frames.run(kFrame);
        EXPECT_TRUE(inbox.takeClosed());
        frames.run(kFrame);
        EXPECT_FALSE(inbox.takeClosed()) << "closed once";
        EXPECT_FALSE(inbox.takeEarnedReward());
    }

    // With nowhere to show it, an advert closes unseen.
    auto service = platform::makeLocalAdService(AdFill::Normal, AdClock::Frames);
    Frames frames{*service};
    auto advert = service->create(AdKind::Rewarded, kUnit);
    platform::AdvertInbox inbox(advert);
    advert->load({});
    frames.run(2);
    advert->show();
    frames.run(kFrame);
    EXPECT_TRUE(inbox.takeClosed());
    EXPECT_FALSE(inbox.takeEarnedReward());
}

TEST(AdvertService, AnInboxLetGoOfHearsNothingMoreWhileItsAdvertStillReports) {
    std::vector<Presenter::Shown> shown;
    auto service = platform::makeLocalAdService(AdFill::Normal, AdClock::Frames);
    service->setPresenter(std::make_unique<Presenter>(shown));
    Frames frames{*service};
    auto advert = service->create(AdKind::Rewarded, kUnit);
    auto inbox = std::make_unique<platform::AdvertInbox>(advert);
    // The advert must now reach `moved`, since the inbox it was first tied to is destroyed on the
    // next line.
    platform::AdvertInbox moved = std::move(*inbox);
    inbox.reset();
    advert->load({});
    frames.run(2);
    EXPECT_TRUE(moved.takeLoaded()) << "a moved inbox keeps listening";
    advert->show();
    // Assigning an empty inbox drops the old one's hold on the advert, so what the showing reports
    // below has no flag left to raise.
    moved = platform::AdvertInbox();
    shown[0].showing->watchedToEnd();
    shown[0].showing->closed();
    frames.run(kFrame);  // no listener is left to call
    EXPECT_FALSE(moved.takeClosed());

    // The showing may outlive the service.
    service.reset();
    // The test's shared pointer keeps the showing alive. `frames` still refers to the destroyed
    // service, so no frame may run from here on.
    shown[0].showing->closed();
}

TEST(AdvertSlot, AMinuteOfFailingLoadsTriesAgainAfterLongerAndLongerPauses) {
    auto service = platform::makeLocalAdService(AdFill::FailingLoads, AdClock::Frames);
    AdvertSlot slot(AdKind::Interstitial);
    Frames frames{*service};
    slot.createAndLoad(*service, kUnit);
    std::vector<double> loadsAt{0};
    while (frames.now < 60) {
        frames.run(kFrame);
        // A failure sets the time of the next try and retryDue() then asks whether it has come.
        // The frame that hears a failure does not load again, as the shortest pause is a second.
        if (slot.listen().failedToLoad) slot.retryLater(frames.now);
        if (slot.retryDue(frames.now)) {
            slot.createAndLoad(*service, kUnit);
            loadsAt.push_back(frames.now);
        }
        ASSERT_FALSE(slot.isLoaded());
    }
    // Each failure comes half a second after its load; the pauses are 1, 2, 4, 8 and 16 s.
    ASSERT_EQ(loadsAt.size(), 6u);
    // Traced: the load at 0 fails at 0.5 and waits 1 s, to 1.5; that one fails at 2 and waits 2 s,
    // to 4, and so on to 33.5. The sixth fails at 34, and a doubled pause of 32 s would end at 66,
    // after the minute is over.
    const double expected[] = {0, 1.5, 4, 8.5, 17, 33.5};
    for (std::size_t i = 0; i < loadsAt.size(); ++i) EXPECT_NEAR(loadsAt[i], expected[i], 2 * kFrame) << i;
    EXPECT_EQ(service->requests(), 6u);
    EXPECT_EQ(slot.state(), "retrying");
}

TEST(AdvertSlot, ASuccessfulLoadStartsThePausesAgainAndAShownAdvertIsHeardUntilItCloses) {
    std::vector<Presenter::Shown> shown;
    auto service = platform::makeLocalAdService(AdFill::Normal, AdClock::Frames);
    service->setPresenter(std::make_unique<Presenter>(shown));
    Frames frames{*service};
    AdvertSlot slot(AdKind::Rewarded);
    // Two failures in a row use up the pauses of 1 s and 2 s; the next would be 4 s.
    slot.retryLater(0);
    slot.retryLater(0);
    slot.createAndLoad(*service, kUnit);
    EXPECT_EQ(slot.state(), "loading");
    frames.run(2);
    slot.listen();
    EXPECT_EQ(slot.state(), "loaded");
    // Had the successful load not started the pauses again, this one would be 4 s and due at 14,
    // not at 11.
    slot.retryLater(10);
    EXPECT_FALSE(slot.retryDue(10.99));
    EXPECT_TRUE(slot.retryDue(11)) << "the pause is back to a second";

    slot.show();
    EXPECT_EQ(slot.state(), "showing");
    slot.createAndLoad(*service, kUnit);  // the next one loads while this one shows
    // shown[0] is the first advert's showing, though the slot is already loading the next; its
    // reward and close must still reach listen().
    shown[0].showing->watchedToEnd();
    shown[0].showing->closed();
    // A single frame is far short of the 1.5 s the second load needs, so what is heard comes from
    // the first advert alone.
    frames.run(kFrame);
    const AdvertSlot::Heard heard = slot.listen();
    EXPECT_TRUE(heard.earnedReward);
    EXPECT_TRUE(heard.closed);
    EXPECT_FALSE(slot.showing());
}

}  // namespace
}  // namespace swarm
