// The bot that plays the game for tools and tests: it must never stop playing.
#include <gtest/gtest.h>

#include "app/Actions.h"
#include "game/Starter.h"
#include "rules/Pause.h"
#include "tests/BotGame.h"

namespace swarm {
namespace {

// Its finger once went on dragging a blade under the pause panel, and the run never ended.
TEST(Bot, ResumesAGamePausedWhileItDragsTheBlade) {
    test::BotGame game(3);
    game.play(3);
    Starter* starter = game.session.starter();
    ASSERT_NE(starter, nullptr);
    Round::inRow = 16;
    starter->touch.bladeBar->setValue(16);
    game.play(5);
    ASSERT_TRUE(starter->touch.bladeOut());
    Action pause;
    pause.kind = Action::Kind::Press;
    pause.name = "pause";
    ASSERT_TRUE(game.run.perform(pause));
    ASSERT_TRUE(Pause::GameIsPaused);
    for (int frame = 0; frame < 600 && Pause::GameIsPaused; ++frame) game.run.frame(test::BotGame::kStep);
    EXPECT_FALSE(Pause::GameIsPaused) << "the bot resumed within ten seconds";
}

}  // namespace
}  // namespace swarm
