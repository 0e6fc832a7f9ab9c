#pragma once
// The game scene with a chosen power-up sent up in its bubble as the controller sends one, and
// the bubble popped by a tap.
#include <gtest/gtest.h>

#include "tests/GameSceneFixture.h"

namespace swarm::test {

struct PowerUpTest : GameSceneTest {
    GameObject& bubble() { return *starter().delivery.bubble; }
    static float gravity(const GameObject& o) { return o.get<RigidBody>()->gravityScale; }
    static bool released(const GameObject& powerUp) { return gravity(powerUp) == 1; }

    // The controller's spawn of one power-up, with a drift of -0.4.
    void sendUp(GameObject& powerUp) {
        powerUp.setActive(true);
        bubble().setActive(true);
        for (GameObject* o : {&powerUp, &bubble()}) o->get<RigidBody>()->gravityScale = -0.4f;
        bubble().setPosition(powerUp.position());
    }
    void popBubble() { tap(bubble().position()); }

    // Sends it up, lets it rise onto the field, pops it and runs to the frame of its release.
    void release(GameObject& powerUp) {
        sendUp(powerUp);
        t.seconds(1.5f);
        popBubble();
        for (int frame = 0; frame < 30 && !released(powerUp); ++frame) t.frames(1);
        ASSERT_TRUE(released(powerUp)) << powerUp.name();
    }
    // As above, with exactly `spiders` live spiders in the snapshot: right after a spawn tick,
    // so neither a spawn nor a sleep wave comes before the release.
    void releaseWith(GameObject& powerUp, int spiders) {
        sendUp(powerUp);
        t.seconds(1.5f);
        untilSpawnTick();
        setLiveCount(spiders);
        t.frames(1);
        popBubble();
        for (int frame = 0; frame < 30 && !released(powerUp); ++frame) t.frames(1);
        ASSERT_TRUE(released(powerUp)) << powerUp.name();
    }
    // Runs until the power-up is back at rest; the frames that took.
    int untilRest(GameObject& powerUp, float seconds = 15) {
        for (int frame = 1; frame <= static_cast<int>(seconds * 60); ++frame) {
            t.frames(1);
            if (!powerUp.activeSelf()) return frame;
        }
        ADD_FAILURE() << powerUp.name() << " did not come back to rest";
        return 0;
    }
    // An old spider that radiates and stays old.
    Spider& oldSpider(Vec2 at) {
        Spider& s = awakeSpider(at);
        s.timer = 70;
        s.isInfected = true;
        s.tooOld = true;
        s.radiation->play();
        return s;
    }
};

}  // namespace swarm::test
