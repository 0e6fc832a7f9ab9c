#pragma once
// A headless game played by the bot in a fresh session with its own preferences folder, the
// statics as they are when the program starts.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/Bot.h"
#include "app/GameState.h"
#include "app/Replay.h"
#include "app/Session.h"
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

    explicit BotGame(std::uint64_t seed) : session(freshSession(seed, prefsDir)), bot(seed) {
        loadSounds(session.engine(), nullptr);
    }
    ~BotGame() { std::filesystem::remove_all(prefsDir); }

    // Plays on for `seconds` of game time and returns the state hash after every frame.
    std::vector<std::uint64_t> play(double seconds, ReplayRecorder* recorder = nullptr) {
        std::vector<std::uint64_t> hashes;
        Engine& engine = session.engine();
        while (engine.time().time < seconds - 1e-9) {
            bot.beforeFrame(session);
            if (recorder) recorder->beforeFrame(engine, kStep);
            session.step(kStep);
            if (recorder) recorder->afterFrame(engine);
            hashes.push_back(stateHash(engine));
        }
        return hashes;
    }

    std::filesystem::path prefsDir = freshPrefsDir();
    Session session;
    Bot bot;
};

// The first frame (counted from 1) where two runs differ, or 0 when they agree throughout.
inline std::size_t firstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return i + 1;
    return a.size() == b.size() ? 0 : std::min(a.size(), b.size()) + 1;
}

}  // namespace swarm::test
