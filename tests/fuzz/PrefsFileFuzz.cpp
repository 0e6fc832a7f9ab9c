// Loading the preferences: whatever the file holds, the store opens, a game's score goes into the
// table, the save works, and no score that could be read is lost. With the first byte 0x01, the
// rest of the input is the stored table itself, inside a well-formed file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frontend/HighScoreTable.h"
#include "platform/Json.h"
#include "platform/Prefs.h"
#include "tests/TestEngine.h"

namespace {

constexpr std::int32_t kNewScore = 100;

std::vector<std::int32_t> scoresOf(const platform::Prefs& prefs) {
    std::vector<std::int32_t> scores;
    for (const auto& entry : swarm::storedHighScores(prefs.all()).highScores)
        scores.push_back(entry.score);
    return scores;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = swarm::test::freshPrefsDir();
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == '\x01') {
        platform::Json file = {{"HasLaunched", 1}, {swarm::kHighScoreKey, text.substr(1)}};
        text = file.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "prefs.json", std::ios::binary) << text;

    platform::Prefs prefs(dir);
    (void)prefs.getInt("HasLaunched");
    (void)prefs.all().dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    std::vector<std::int32_t> expected = scoresOf(prefs);
    swarm::ScoreEntry entered;
    prefs.change([&entered](platform::Json& values) { return swarm::enterScoreInto(values, kNewScore, entered); });
    if (!prefs.save()) std::abort();

    expected.push_back(kNewScore);
    std::stable_sort(expected.begin(), expected.end(), std::greater<>());
    expected.resize(std::min(expected.size(), swarm::kHighScoresKept));
    if (scoresOf(platform::Prefs(dir)) != expected) std::abort();
    return 0;
}
