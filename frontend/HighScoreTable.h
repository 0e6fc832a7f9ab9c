#pragma once
// The stored table of the best scores, shared by the end of a game (writer) and the
// high-score screen (reader).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace swarm {

// Preferences key of the table, and the text read when it is absent.
inline constexpr const char* kHighScoreKey = "HighScoreTable";
inline constexpr const char* kEmptyHighScoreText = "{}";
inline constexpr std::size_t kHighScoresKept = 5;

struct HighScoreEntry {
    std::int32_t score;
    explicit HighScoreEntry(std::int32_t score) : score(score) {}
    friend bool operator==(const HighScoreEntry&, const HighScoreEntry&) = default;
};

struct HighScore {
    std::vector<HighScoreEntry> highScores;

    // Any text this game could not have written (not JSON, scores that are not 32-bit
    // integers) reads as an empty table, so a damaged store never stops the game.
    static HighScore fromJson(std::string_view text);
    // Compact JSON, members in declaration order.
    std::string toJson() const;
};

// The two end-screen lines for a finished game and the table with its score entered.
struct ScoreEntry {
    std::string firstLine;
    std::string secondLine;
    HighScore table;
};

// Compares `score` with the best stored score, then keeps the best five, descending; an older
// entry stays ahead of a newer equal one.
ScoreEntry enterScore(HighScore table, std::int32_t score);

// The score as the score display shows it; 0 when the text is not a 32-bit integer.
std::int32_t displayedScore(std::string_view text);

}  // namespace swarm
