// The in-game buttons and meters around the field.
#include <algorithm>

#include "app/Actions.h"
#include "presentation/PowerMeter.h"
#include "tests/GameSceneFixture.h"

namespace swarm::test {
namespace {

struct HudTest : GameSceneTest {
    Image& glow() { return *t.scene().find("PowerMeter")->get<Image>(); }
    float swell() { return t.scene().find("PowerMeter")->localScale().y; }
    Slider& charge() { return *starter().beam.LoaderBar.get(); }
    // The blade counts as out only with both pieces active, so they are switched together here; a
    // test that needs one alone switches the other off itself.
    void showBlade(bool out) {
        starter().touch.dragPiece->setActive(out);
        starter().touch.rotationPiece->setActive(out);
    }
    // Goes through the same action path as a scripted press and returns whether the button could
    // be pressed, which lets a test check for a refusal too.
    bool press(const std::string& button) {
        Action a;
        a.kind = Action::Kind::Press;
        a.name = button;
        return perform(t.engine, a);
    }
};

// The glow, the lit icon and the ready sound tell the player the beam can be fired.
TEST_F(HudTest, MeterGlowsOnceFullAndRestartsItsAnimationOnlyOnEachFilling) {
    const Image& icon = *t.scene().find("BeamIcon")->get<Image>();
    // Taking the events empties the list, so each call counts only the sounds since the last one.
    // The bare call below throws away what was played before the meter filled.
    auto readySounds = [&] {
        const auto events = t.engine.audio().takeEvents();
        return std::count_if(events.begin(), events.end(), [](const AudioEvent& e) { return e.clip == "beamReady"; });
    };
    t.frames(1);
    EXPECT_FALSE(glow().enabled());
    EXPECT_LT(icon.color.a, 1);
    readySounds();

    // 80 is the lowest charge that lights the meter; 79 further down puts it out again.
    charge().setValue(80);
    t.frames(1);
    ASSERT_TRUE(glow().enabled());
    EXPECT_EQ(icon.color.a, 1);
    // Restarted every frame, the swell would never settle.
    t.seconds(0.4f);
    const float settling = swell();
    EXPECT_LT(settling, 1.3f);
    EXPECT_EQ(readySounds(), 1) << "once a filling";

    charge().setValue(79);
    t.frames(1);
    EXPECT_FALSE(glow().enabled());
    EXPECT_LT(icon.color.a, 1);
    charge().setValue(80);
    t.frames(2);
    EXPECT_TRUE(glow().enabled());
    // Just after refilling, the meter is larger than the settled size measured above, so the
    // animation has begun again from its start.
    EXPECT_GT(swell(), settling);
    EXPECT_EQ(readySounds(), 1);
    EXPECT_NE(t.scene().find("BladeIcon"), nullptr);
}

TEST_F(HudTest, MeterTakesTheBladeTintOnlyWhileBothPiecesAreOut) {
    const Color tint = t.scene().find("PowerMeter")->get<PowerMeter>()->color0;
    showBlade(true);
    t.frames(1);
    EXPECT_EQ(glow().color, tint);  // also while the glow is off

    starter().touch.rotationPiece->setActive(false);
    t.frames(1);
    EXPECT_EQ(glow().color, Color::white());

    // White is written once, when the blade goes away. If the meter wrote it every frame, a colour
    // set by other code would be lost on the next one.
    const Color someoneElses{0.2f, 0.4f, 0.6f, 1};
    glow().color = someoneElses;
    t.frames(1);
    EXPECT_EQ(glow().color, someoneElses);
}

TEST_F(HudTest, PauseButtonTogglesTheGameAndHidesWithTheCloseButton) {
    ASSERT_TRUE(press("pause"));
    t.frames(1);
    EXPECT_TRUE(Pause::GameIsPaused);
    EXPECT_EQ(t.engine.time().timeScale, 0);
    EXPECT_TRUE(t.scene().find("PausePanel")->activeSelf());

    ASSERT_TRUE(press("resume"));
    t.frames(1);
    EXPECT_FALSE(Pause::GameIsPaused);
    EXPECT_EQ(t.engine.time().timeScale, 1);
    EXPECT_FALSE(t.scene().find("PausePanel")->activeSelf());

    // While the revive offer holds the game, only its own buttons can be pressed.
    starter().end.ReviveBlock->setActive(true);
    t.frames(2);
    EXPECT_FALSE(starter().end.closeButton->activeSelf());
    EXPECT_FALSE(press("pause"));
}

TEST_F(HudTest, LeavingAPausedGameStartsTimeAgainInTheNextScene) {
    ASSERT_TRUE(press("pause"));
    t.frames(1);
    // Leaving takes two presses, the second confirming. The engine's time scale is still 0 at that
    // point and outlasts the scene, so without a reset the menu would stand still.
    ASSERT_TRUE(press("leave"));
    t.frames(1);
    ASSERT_TRUE(press("leaveYes"));
    t.frames(2);
    EXPECT_EQ(t.scene().name(), "menu");
    EXPECT_FALSE(Pause::GameIsPaused);
    EXPECT_EQ(t.engine.time().timeScale, 1);
}

}  // namespace
}  // namespace swarm::test
