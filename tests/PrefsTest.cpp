// The preferences store keeps the player's data through crashes and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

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

TEST_F(PrefsTest, ADamagedFileIsSetAsideAndReadAsEmpty) {
    const std::string deep = "{\"HasLaunched\":1,\"deep\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
    const std::string huge = "{\"HasLaunched\":1,\"pad\":\"" + std::string(platform::Prefs::kLargestFile, 'x') + "\"}";
    const std::string damaged[] = {"{\"HighScoreTable\": \"{\\\"hi", "[1,2,3]", "\x01\x02garbage", "{\"a\":1e309}",
                                   deep, huge};
    for (const std::string& text : damaged) {
        const std::string what = text.substr(0, 40);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "prefs.json") << text;
        platform::Prefs p(dir);
        EXPECT_TRUE(p.all().empty()) << what;
        ASSERT_FALSE(p.setAside().empty()) << what;
        EXPECT_EQ(readFile(p.setAside()), text) << what << ": the damaged file is kept, not lost";
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json")) << what;
        EXPECT_EQ(p.problem(), "") << what;
        p.setInt("HasLaunched", 1);
        EXPECT_TRUE(p.save()) << what;
    }
}

// A file that is there but cannot be read is not damage: it is neither set aside nor saved over.
TEST_F(PrefsTest, AFileThatCannotBeReadIsLeftAloneAndNothingIsSavedOverIt) {
    const std::string good = R"({"HasLaunched":1,"HighScoreTable":"{\"highScores\":[{\"score\":900}]}"})";
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        bool asRootToo;
    } cases[] = {
        {"a folder in its place", [](const auto& file) { std::filesystem::create_directories(file / "x"); }, true},
        {"a pipe in its place", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, true},
        // The system's owner reads any file, so only a player's own rights show this.
        {"no rights to it", [&](const auto& file) {
             std::ofstream(file) << good;
             std::filesystem::permissions(file, std::filesystem::perms::none);
         }, false},
    };
    for (const auto& c : cases) {
        if (!c.asRootToo && ::geteuid() == 0) continue;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto file = dir / "prefs.json";
        c.make(file);
        const auto before = std::filesystem::status(file).type();
        platform::Prefs p(dir);
        EXPECT_TRUE(p.all().empty()) << c.what;
        EXPECT_TRUE(p.setAside().empty()) << c.what;
        EXPECT_NE(p.problem().find("cannot read " + file.string()), std::string::npos) << c.what << ": " << p.problem();
        p.setInt("HasLaunched", 2);
        EXPECT_FALSE(p.save()) << c.what;
        EXPECT_EQ(p.failedSaves(), 1) << c.what;
        EXPECT_EQ(std::filesystem::status(file).type(), before) << c.what << ": left in place";
        EXPECT_EQ(p.getInt("HasLaunched"), 2) << c.what << ": the game plays on with its values in memory";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
}

TEST_F(PrefsTest, AFailedSaveKeepsTheChangesAndTheNextSavePutsThemOnDiskOnce) {
    {
        platform::Prefs p(dir);
        p.setInt("kept", 1);
        ASSERT_TRUE(p.save());
    }
    platform::Prefs p(dir);
    p.change([](platform::Json& values) {
        values["count"] = values.value("count", 0) + 1;
        return false;
    });
    // A folder where the new file is written first: the save cannot write it.
    std::filesystem::create_directories(dir / "prefs.json.tmp");
    EXPECT_FALSE(p.save());
    EXPECT_NE(p.problem().find("cannot save"), std::string::npos) << p.problem();
    EXPECT_EQ(p.getInt("count"), 1) << "kept in memory";
    EXPECT_EQ(platform::Prefs(dir).getInt("count", -1), -1) << "the file is untouched";

    std::filesystem::remove(dir / "prefs.json.tmp");
    EXPECT_TRUE(p.save());
    EXPECT_EQ(p.problem(), "");
    EXPECT_TRUE(p.save()) << "a save with nothing new writes the same";
    const platform::Prefs after(dir);
    EXPECT_EQ(after.getInt("count"), 1) << "applied to the file once";
    EXPECT_EQ(after.getInt("kept"), 1);
    EXPECT_EQ(p.failedSaves(), 1);
}

// Games sharing the folder at once: each save reads the file under the lock and adds its own
// change, so none overwrites another's.
TEST_F(PrefsTest, GamesSavingIntoOneFolderAtOnceLoseNoValue) {
    constexpr int kGames = 4;
    constexpr int kSavesEach = 25;
    std::filesystem::create_directories(dir);
    std::vector<pid_t> games;
    for (int game = 0; game < kGames; ++game) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each keeps what it read at its start, as a running game does.
            platform::Prefs p(dir);
            bool saved = true;
            for (int n = 0; n < kSavesEach; ++n) {
                p.setInt("game" + std::to_string(game) + "-" + std::to_string(n), n);
                saved = p.save() && saved;
            }
            _exit(saved ? 0 : 1);
        }
        games.push_back(child);
    }
    for (pid_t game : games) {
        int status = 0;
        waitpid(game, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const platform::Prefs p(dir);
    EXPECT_EQ(p.all().size(), static_cast<std::size_t>(kGames * kSavesEach));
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
