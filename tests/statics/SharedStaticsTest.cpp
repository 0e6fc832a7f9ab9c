// A static declared beside its owner reaches everything that looks at the game with no other edit:
// the state hash, the automation interface's state reply, replays and the tests' reset.
#include <gtest/gtest.h>

#include "app/Control.h"
#include "app/GameRun.h"
#include "app/GameState.h"
#include "tests/BotGame.h"
#include "tests/GameSceneFixture.h"

namespace swarm {
namespace {

// A behaviour of this test's own, declaring its statics as the game's behaviours do.
class Lantern : public BehaviourOf<Lantern> {
public:
    static inline bool lit = false;
    static inline std::int32_t wicks = 3;
    static inline float glow = 0.5f;
    template <class Self, class Visit>
    static void publicFields(Self&, Visit&&) {}
};
SWARM_SHARED_STATIC(Lantern, lit);
SWARM_SHARED_STATIC(Lantern, wicks);
SWARM_SHARED_TUNING(Lantern, glow);

class SharedStaticsTest : public ::testing::Test {
protected:
    SharedStaticsTest() : run(test::freshSession(5, prefsDir)), control(run) {}
    ~SharedStaticsTest() override {
        platform::SharedStatics::all().resetToStart();
        std::filesystem::remove_all(prefsDir);
    }
    Json state() { return Json::parse(control.handle(R"({"cmd":"state"})")); }

    std::filesystem::path prefsDir = test::freshPrefsDir();
    GameRun run;
    Control control;
};

TEST_F(SharedStaticsTest, ANewStaticIsHashedReportedRestoredAndReset) {
    run.frame(test::BotGame::kStep);
    auto& statics = platform::SharedStatics::all();
    const Json unchanged = statics.values();
    const std::uint64_t before = stateHash(run.engine());

    Lantern::lit = true;
    Lantern::wicks = 7;
    Lantern::glow = 0.9f;
    EXPECT_NE(stateHash(run.engine()), before);
    const Json reply = state();
    EXPECT_EQ(reply["lit"], true);
    EXPECT_EQ(reply["wicks"], 7);
    EXPECT_FALSE(reply.contains("glow")) << "a tuning value is not state of play";

    // A recording starts from the values of its start, tuning included, and a replay restores them.
    const Json recorded = statics.values();
    EXPECT_EQ(recorded["glow"], 0.9f);
    std::string error;
    ASSERT_TRUE(statics.check(unchanged, error)) << error;
    statics.restore(unchanged);
    EXPECT_EQ(stateHash(run.engine()), before);
    statics.restore(recorded);
    EXPECT_TRUE(Lantern::lit);
    EXPECT_EQ(Lantern::wicks, 7);

    statics.resetToStart();
    EXPECT_FALSE(Lantern::lit);
    EXPECT_EQ(Lantern::wicks, 3);
    EXPECT_EQ(Lantern::glow, 0.5f);
}

TEST(SharedStatics, ValuesThatDoNotFitTheirStaticAreRefused) {
    const auto& statics = platform::SharedStatics::all();
    struct Case {
        Json values;
        const char* error;
    };
    const Case cases[] = {
        {Json::array(), "must be a JSON object"},
        {{{"nonesuch", 1}}, "unknown static \"nonesuch\""},
        {{{"lit", 1}}, "\"lit\" has the wrong type"},
        {{{"wicks", 1.5}}, "\"wicks\" has the wrong type"},
        {{{"wicks", 1LL << 40}}, "\"wicks\" has the wrong type"},
        {{{"glow", "bright"}}, "\"glow\" has the wrong type"},
        {{{"glow", 1e300}}, "\"glow\" has the wrong type"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(statics.check(c.values, error)) << c.values.dump();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.values.dump() << " -> " << error;
    }
}

// A static named "frame" once replaced the reply's own frame count without a word.
TEST(SharedStatics, NoTwoStaticsAndNoStaticAndReplyFieldShareAName) {
    using platform::SharedStatics;
    static bool another = false;
    static std::int32_t frame = 0;
    EXPECT_THROW(SharedStatics::all().add("Other", "lit", &another, SharedStatics::Role::Game), std::logic_error);
    EXPECT_THROW(SharedStatics::all().add("Clock", "frame", &frame, SharedStatics::Role::Game), std::logic_error)
        << "the state reply's fields are reserved";
    SharedStatics registry;
    registry.add("Clock", "ticks", &frame, SharedStatics::Role::Game);
    EXPECT_THROW(registry.reserve({"ticks"}), std::logic_error) << "whichever comes first";
}

// The fixture resets whatever a test left behind, this test's statics too.
struct LanternInAGame : test::GameSceneTest {};

TEST_F(LanternInAGame, TheFixtureStartsFromTheStartingValues) {
    EXPECT_FALSE(Lantern::lit);
    Lantern::lit = true;
    TearDown();
    EXPECT_FALSE(Lantern::lit);
}

}  // namespace
}  // namespace swarm
