#pragma once
// Every scene of the game on a headless engine, with the local advert service behaving as a test
// asks and showing its cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Actions.h"
#include "app/Scenes.h"
#include "frontend/Navigation.h"
#include "frontend/PauseMenu.h"
#include "game/Starter.h"
#include "services/AdvertCards.h"
#include "tests/TestEngine.h"

namespace swarm::test {

struct FrontEndTest : ::testing::Test {
    TestEngine t;

    void SetUp() override {
        platform::SharedStatics::all().resetToStart();
        registerScenes(t.engine);
    }
    void TearDown() override { platform::SharedStatics::all().resetToStart(); }

    void useAdverts(platform::AdFill fill) {
        auto service = platform::makeLocalAdService(fill, platform::AdClock::Frames);
        service->setPresenter(makeAdvertCards(t.engine));
        t.engine.setAdService(std::move(service));
    }
    // Loads `scene`, whose first frame runs.
    void load(const std::string& scene) {
        t.engine.loadScene(scene);
        t.frames(1);
    }
    std::string scene() { return t.engine.hasScene() ? t.scene().name() : ""; }
    bool press(const std::string& button) {
        Action a;
        a.kind = Action::Kind::Press;
        a.name = button;
        return perform(t.engine, a);
    }
    template <class B>
    B* find() {
        for (Behaviour* b : t.scene().list<Behaviour>())
            if (auto* found = dynamic_cast<B*>(b); found && !found->object().destroyed()) return found;
        return nullptr;
    }
    Starter& starter() { return *find<Starter>(); }
    bool shown(const char* name) {
        GameObject* o = t.scene().find(name);
        return o && o->activeInHierarchy();
    }
    int oneShots(const char* clip) {
        const auto events = t.engine.audio().takeEvents();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const AudioEvent& e) {
            return e.kind == AudioEvent::Kind::OneShot && e.clip == clip;
        }));
    }
    // The revive offer, as a lost game with one revive in hand brings it up.
    void offerARevive() {
        Round::score = 251;
        t.frames(1);
        ASSERT_EQ(starter().end.revives(), 1);
        for (int i = 0; i < 100; ++i) t.scene().instantiate(*starter().spider);
        for (int frame = 0; frame < 180 && !shown("ReviveBlock"); ++frame) t.frames(1);
        ASSERT_TRUE(shown("ReviveBlock"));
        ASSERT_TRUE(Pause::GameIsPaused);
        // Its buttons answer once it has been up for a moment.
        t.seconds(1);
    }
};

}  // namespace swarm::test
