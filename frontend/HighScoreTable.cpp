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

}  // namespace

HighScore HighScore::fromJson(std::string_view text) {
    const platform::Json json = platform::Json::parse(text, nullptr, false);
    HighScore table;
    if (json.is_discarded() || !json.is_object()) return table;
    const auto list = json.find("highScores");
    if (list == json.end() || !list->is_array()) return table;
    for (const auto& entry : *list) {
        const auto score = entry.is_object() && entry.contains("score") ? int32Of(entry.at("score")) : std::nullopt;
        if (!score) return {};
        table.highScores.emplace_back(*score);
    }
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

std::int32_t displayedScore(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

}  // namespace swarm
