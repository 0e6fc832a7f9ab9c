// The preferences store keeps the player's data through crashes and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/Prefs.h"
#include "tests/TestEngine.h"

namespace swarm {
namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct PrefsTest : ::testing::Test {
    std::filesystem::path dir = test::freshPrefsDir();
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PrefsTest, ValuesSurviveASaveAndReload) {
    {
        platform::Prefs p(dir);
        p.setInt("HasLaunched", 1);
        p.setString("HighScoreTable", R"({"highScores":[{"score":120}]})");
        ASSERT_TRUE(p.save());
    }
    platform::Prefs p(dir);
    EXPECT_EQ(p.getInt("HasLaunched"), 1);
    EXPECT_EQ(p.getString("HighScoreTable", "{}"), R"({"highScores":[{"score":120}]})");
    EXPECT_EQ(p.getInt("absent", 7), 7);
    EXPECT_EQ(p.getInt("HighScoreTable", 3), 3) << "a string is not read as an integer";
}

TEST_F(PrefsTest, AProcessKilledMidSaveLeavesTheOldFileIntact) {
    {
        platform::Prefs p(dir);
        p.setInt("HasLaunched", 1);
        ASSERT_TRUE(p.save());
    }
    const std::string before = readFile(dir / "prefs.json");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::Prefs p(dir);
        p.setString("HighScoreTable", std::string(100000, 'x'));
        p.beforeReplace = [] { raise(SIGKILL); };
        p.save();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(dir / "prefs.json"), before);
    platform::Prefs p(dir);
    EXPECT_EQ(p.getInt("HasLaunched"), 1);
    EXPECT_FALSE(p.has("HighScoreTable"));
}

TEST_F(PrefsTest, AnUnreadableFileIsSetAsideAndReadAsEmpty) {
    for (const char* damaged : {"{\"HighScoreTable\": \"{\\\"hi", "[1,2,3]", "\x01\x02garbage"}) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "prefs.json") << damaged;
        platform::Prefs p(dir);
        EXPECT_TRUE(p.all().empty()) << damaged;
        ASSERT_FALSE(p.setAside().empty());
        EXPECT_EQ(readFile(p.setAside()), damaged) << "the damaged file is kept, not lost";
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json"));
        p.setInt("HasLaunched", 1);
        EXPECT_TRUE(p.save());
    }
}

TEST_F(PrefsTest, AnUnwritableFolderFailsTheSaveButKeepsTheValues) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    platform::Prefs p(dir / "blocker");
    p.setInt("HasLaunched", 1);
    EXPECT_FALSE(p.save());
    EXPECT_EQ(p.getInt("HasLaunched"), 1);
}

}  // namespace
}  // namespace swarm
