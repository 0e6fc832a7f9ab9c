#pragma once
// The stored table of the best scores, shared by the end of a game (writer) and the
// high-score screen (reader).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"

namespace swarm {

// Preferences key of the table.
inline constexpr const char* kHighScoreKey = "HighScoreTable";
inline constexpr std::size_t kHighScoresKept = 5;

struct HighScoreEntry {
    std::int32_t score;
    explicit HighScoreEntry(std::int32_t score) : score(score) {}
    friend bool operator==(const HighScoreEntry&, const HighScoreEntry&) = default;
};

struct HighScore {
    std::vector<HighScoreEntry> highScores;

    // Each entry is read on its own: one that is not {"score":N} with N a 32-bit integer is
    // left out and the others stay, so a damaged entry costs no other score and never stops the
    // game. `unreadable`, when given, tells whether anything was left out. Text nesting deeper
    // than kDeepestTable reads as nothing.
    static constexpr int kDeepestTable = 8;
    static HighScore fromJson(std::string_view text, bool* unreadable = nullptr);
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

// The table kept in the preferences `values`: as text, or as an object holding the same, which
// the game never writes; empty when there is none. `unreadable` as for HighScore::fromJson, and
// true for a table kept in any form but text.
HighScore storedHighScores(const platform::Json& values, bool* unreadable = nullptr);

// Enters `score` into the table kept in the preferences `values`, as a change of the store
// (Prefs::Change): true when the table held something that could not be read, which the new
// table leaves out, so the store keeps a copy of the file aside.
bool enterScoreInto(platform::Json& values, std::int32_t score, ScoreEntry& entered);

// The score as the score display shows it; 0 when the text is not a 32-bit integer.
std::int32_t displayedScore(std::string_view text);

}  // namespace swarm
