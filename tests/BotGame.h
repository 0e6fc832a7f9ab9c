#pragma once
// A headless game played by the bot in a fresh session with its own preferences folder, the
// statics as they are when the program starts.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/GameState.h"
#include "app/GameRun.h"
#include "tests/TestEngine.h"

namespace swarm::test {

inline SessionConfig freshSession(std::uint64_t seed, const std::filesystem::path& prefsDir) {
    platform::SharedStatics::all().resetToStart();
    SessionConfig config;
    config.seed = seed;
    config.prefsDir = prefsDir;
    return config;
}

struct BotGame {
    static constexpr float kStep = 1.0f / 60.0f;

    explicit BotGame(std::uint64_t seed) : run(freshSession(seed, prefsDir)) { run.addBot(seed); }
    ~BotGame() { std::filesystem::remove_all(prefsDir); }

    // Plays on for `seconds` of game time and returns the state hash after every frame.
    std::vector<std::uint64_t> play(double seconds) {
        std::vector<std::uint64_t> hashes;
        Engine& engine = run.engine();
        while (engine.time().time < seconds - 1e-9) {
            run.frame(kStep);
            hashes.push_back(stateHash(engine));
        }
        return hashes;
    }

    std::filesystem::path prefsDir = freshPrefsDir();
    GameRun run;
    Session& session = run.session();
};

// The first frame (counted from 1) where two runs differ, or 0 when they agree throughout.
inline std::size_t firstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return i + 1;
    return a.size() == b.size() ? 0 : std::min(a.size(), b.size()) + 1;
}

}  // namespace swarm::test
