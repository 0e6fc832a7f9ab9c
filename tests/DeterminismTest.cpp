// The same seed and the same input give the same game, frame for frame.
#include <gtest/gtest.h>

#include "tests/BotGame.h"

namespace swarm {
namespace {

TEST(Determinism, ALongSeededBotGameRunsTheSameTwice) {
    const auto first = test::BotGame(17).play(150);
    const auto second = test::BotGame(17).play(150);
    // 150 s at 60 frames a second, and more where the beam slows the clock.
    ASSERT_GE(first.size(), 9000u);
    EXPECT_EQ(test::firstDifference(first, second), 0u) << "first frame that differs";

    // The hash does tell games apart.
    const auto other = test::BotGame(18).play(5);
    EXPECT_NE(other.back(), first[other.size() - 1]);
}

}  // namespace
}  // namespace swarm
