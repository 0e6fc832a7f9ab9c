// The recordings the device keeps: one for each row of the five best and each daily best, the
// others deleted, within a budget, and never a file the preferences do not name as the game's.
#include <gtest/gtest.h>

#include <set>

#include "frontend/KeptGames.h"
#include "tests/Executable.h"

namespace swarm {
namespace {

class KeptGamesTest : public ::testing::Test {
protected:
    ~KeptGamesTest() override { std::filesystem::remove_all(dir); }

    // A game ends as the game ends one: its score entered into its table, then its recording kept.
    void finish(std::int32_t score, std::size_t bytes = 100, std::optional<Date> daily = std::nullopt) {
        if (daily) {
            enterDailyGame(prefs, *daily, "2026-12-25", score);
        } else {
            prefs.change([score, entered = std::make_shared<ScoreEntry>()](Json& values) {
                return enterScoreInto(values, score, *entered);
            });
        }
        std::string why;
        EXPECT_TRUE(keepFinishedGame(prefs, {score, daily, std::string(bytes, static_cast<char>('a' + score % 26))}, why)) << why;
    }
    // What each row's recording holds: its first byte's letter, '-' for none.
    std::string rows() const {
        std::string out;
        for (std::size_t row = 0; row < kHighScoresKept; ++row) {
            const auto file = recordingOfRow(prefs.all(), row);
            std::string why;
            const auto bytes = file ? readKeptRecording(prefs, *file, why) : std::nullopt;
            out += bytes ? bytes->front() : '-';
        }
        return out;
    }
    // The files in the folder that are recordings.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (recordingFileName(entry.path().filename().string())) out.insert(entry.path().filename().string());
        return out;
    }
    std::set<std::string> named() const {
        std::set<std::string> out;
        for (std::size_t row = 0; row < kHighScoresKept; ++row)
            if (const auto file = recordingOfRow(prefs.all(), row)) out.insert(*file);
        const Json days = prefs.all().value(kDailyBestsKey, Json::object());
        for (const auto& [date, entry] : days.items())
            if (const auto file = recordingOfDay(prefs.all(), *dateNamed(date))) out.insert(*file);
        return out;
    }

    std::filesystem::path dir = test::freshPrefsDir();
    platform::Prefs prefs{dir};
};

// Scores whose letters tell the games apart: 90 'm', 80 'c', 70 's', 60 'i', 50 'y', 85 'h', 50 'y'.
TEST_F(KeptGamesTest, EachRowOfTheFiveBestKeepsItsOwnGame) {
    for (int score : {90, 80, 70, 60, 50}) finish(score);
    EXPECT_EQ(rows(), "mcsiy");
    EXPECT_EQ(files(), named());
    finish(40);  // no row: nothing written
    EXPECT_EQ(rows(), "mcsiy");
    EXPECT_EQ(files().size(), 5u);
    finish(85);  // in at the second row; 50's game goes
    EXPECT_EQ(rows(), "mhcsi");
    EXPECT_EQ(files(), named());
    EXPECT_EQ(files().size(), 5u);
    finish(60);  // after the older 60, ahead of nothing: the older keeps its row
    EXPECT_EQ(rows(), "mhcsi");
    EXPECT_EQ(storedHighScores(prefs.all()).highScores.back().score, 60);
}

// A table from before recordings were kept: its rows have none, and a new game finds its own.
TEST_F(KeptGamesTest, RowsFromBeforeRecordingsWereKeptHaveNone) {
    prefs.setString(kHighScoreKey, R"({"highScores":[{"score":120},{"score":57}]})");
    finish(57);
    EXPECT_EQ(rows(), "--f--");
    finish(200);
    EXPECT_EQ(rows(), "s--f-");
    // A name no game gives is never opened, whatever the preferences say.
    prefs.change([](Json& values) {
        values[kTopRecordingsKey][1] = {{"score", 120}, {"recording", "../prefs.json"}};
        return platform::Prefs::Unread{};
    });
    EXPECT_FALSE(recordingOfRow(prefs.all(), 1));
    std::string why;
    EXPECT_FALSE(readKeptRecording(prefs, "../prefs.json", why));
    EXPECT_NE(why.find("not a recording"), std::string::npos) << why;
}

// The day's best keeps its game until a better one comes; the recordings of all of them together
// stay within the budget, the oldest days' going first while their scores stay.
TEST_F(KeptGamesTest, DailyBestsKeepTheirGamesWithinTheBudget) {
    const Date today = *dateNamed("2026-12-25");
    finish(300, 100, today);
    const auto first = recordingOfDay(prefs.all(), today);
    ASSERT_TRUE(first);
    finish(200, 100, today);
    EXPECT_EQ(recordingOfDay(prefs.all(), today), first);
    finish(400, 100, today);
    EXPECT_NE(recordingOfDay(prefs.all(), today), first);
    EXPECT_EQ(files(), named());

    const std::size_t large = kLargestKeptRecording;
    for (int day = 1; day <= 9; ++day) finish(100, large, dateOfDay(dayNumber(today) - 10 + day));
    finish(100, large);
    EXPECT_EQ(files(), named());
    std::size_t total = 0;
    for (const std::string& file : files()) total += std::filesystem::file_size(dir / file);
    EXPECT_LE(total, kRecordingsBudget);
    EXPECT_FALSE(recordingOfDay(prefs.all(), dateOfDay(dayNumber(today) - 9))) << "the oldest went first";
    EXPECT_EQ(dailyBest(prefs.all(), dateOfDay(dayNumber(today) - 9)), 100) << "its score stays";
    EXPECT_TRUE(recordingOfDay(prefs.all(), dateOfDay(dayNumber(today) - 1)));
    EXPECT_EQ(rows(), "w----");
    // Too large to keep: the score goes in, no file does.
    finish(500, kLargestKeptRecording + 1);
    EXPECT_EQ(rows(), "-w---");
    EXPECT_EQ(files(), named());
}

// A file a game left behind, ended before the preferences named it, goes once it is old; one just
// written, which another game may be about to name, stays.
TEST_F(KeptGamesTest, FilesLeftBehindGoOnceTheyAreOld) {
    std::string why;
    ASSERT_TRUE(prefs.keepFile("game-00000000000000aa.replay.gz", "old", why));
    ASSERT_TRUE(prefs.keepFile("game-00000000000000bb.replay.gz", "new", why));
    ASSERT_TRUE(prefs.keepFile("notes.txt", "not the game's", why));
    for (const char* name : {"game-00000000000000aa.replay.gz", "notes.txt"})
        std::filesystem::last_write_time(dir / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    finish(10);
    EXPECT_FALSE(std::filesystem::exists(dir / "game-00000000000000aa.replay.gz"));
    EXPECT_TRUE(std::filesystem::exists(dir / "game-00000000000000bb.replay.gz"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
    EXPECT_EQ(rows(), "k----");
}

}  // namespace
}  // namespace swarm
