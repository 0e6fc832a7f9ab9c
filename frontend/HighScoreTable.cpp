#include "frontend/HighScoreTable.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "platform/Json.h"

namespace swarm {

namespace {

std::optional<std::int32_t> int32Of(const platform::Json& value) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(highest)) return static_cast<std::int32_t>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= lowest && v <= highest) return static_cast<std::int32_t>(v);
    }
    return std::nullopt;
}

// An entry's score; `whole` says whether the entry holds nothing else.
std::optional<std::int32_t> scoreOf(std::string_view entryText, bool& whole) {
    const platform::Json entry = platform::Json::parse(entryText, nullptr, false);
    const bool scored = entry.is_object() && entry.contains("score");
    const auto score = scored ? int32Of(entry.at("score")) : std::nullopt;
    whole = score && entry.size() == 1;
    return score;
}

}  // namespace

HighScore HighScore::fromJson(std::string_view text, bool* unreadable) {
    HighScore table;
    // Found by their brackets and commas, not by parsing the whole: a number out of range or a
    // NaN in one entry would make the whole text unparseable.
    const auto members = platform::nestsNoDeeperThan(text, kDeepestTable) ? platform::itemsOf(text, '{') : std::nullopt;
    bool leftOut = !members;
    for (std::string_view item : members.value_or(std::vector<std::string_view>{})) {
        const auto member = platform::memberOf(item);
        const bool isTable = member && member->key == "highScores";
        const auto entries = isTable ? platform::itemsOf(member->value, '[') : std::nullopt;
        leftOut = leftOut || !entries;
        for (std::string_view entry : entries.value_or(std::vector<std::string_view>{})) {
            bool whole = false;
            if (const auto score = scoreOf(entry, whole)) table.highScores.emplace_back(*score);
            leftOut = leftOut || !whole;
        }
    }
    if (unreadable) *unreadable = leftOut;
    return table;
}

std::string HighScore::toJson() const {
    platform::Json list = platform::Json::array();
    for (const HighScoreEntry& entry : highScores) list.push_back({{"score", entry.score}});
    return platform::Json{{"highScores", std::move(list)}}.dump();
}

ScoreEntry enterScore(HighScore table, std::int32_t score) {
    const auto byScore = [](const HighScoreEntry& a, const HighScoreEntry& b) { return a.score < b.score; };
    const std::int32_t best = table.highScores.empty()
        ? 0
        : std::max_element(table.highScores.begin(), table.highScores.end(), byScore)->score;

    ScoreEntry result;
    if (score > best) {
        result.firstLine = "New Best Score " + std::to_string(score);
    } else {
        result.firstLine = "Your Score " + std::to_string(score);
        result.secondLine = "Best Score " + std::to_string(best);
    }
    table.highScores.emplace_back(score);
    std::stable_sort(table.highScores.begin(), table.highScores.end(),
                     [&](const HighScoreEntry& a, const HighScoreEntry& b) { return byScore(b, a); });
    if (table.highScores.size() > kHighScoresKept)
        table.highScores.erase(table.highScores.begin() + kHighScoresKept, table.highScores.end());
    result.table = std::move(table);
    return result;
}

HighScore storedHighScores(const platform::Json& values, bool* unreadable) {
    const auto stored = values.find(kHighScoreKey);
    bool leftOut = false;
    HighScore table;
    if (stored != values.end() && stored->is_string()) {
        table = HighScore::fromJson(stored->get_ref<const std::string&>(), &leftOut);
    } else if (stored != values.end()) {
        // Not as the game writes it: whatever scores it holds are read all the same.
        if (stored->is_object()) table = HighScore::fromJson(stored->dump(), &leftOut);
        leftOut = true;
    }
    if (unreadable) *unreadable = leftOut;
    return table;
}

bool enterScoreInto(platform::Json& values, std::int32_t score, ScoreEntry& entered) {
    bool unreadable = false;
    HighScore table = storedHighScores(values, &unreadable);
    entered = enterScore(std::move(table), score);
    values[kHighScoreKey] = entered.table.toJson();
    return unreadable;
}

std::int32_t displayedScore(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

}  // namespace swarm
