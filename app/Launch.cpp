#include "app/Launch.h"

namespace swarm {

SessionConfig sessionConfigOf(const Options& options, std::uint64_t seed) {
    SessionConfig config;
    config.seed = options.seed.value_or(seed);
    config.prefsDir = options.prefsDir;
    config.firstScene = options.scene;
    return config;
}

std::unique_ptr<GameRun> startRun(const Options& options, std::uint64_t seed, std::string& error, int& exitCode) {
    std::unique_ptr<GameRun> run;
    if (!options.replay.empty()) {
        std::optional<Replay> replay = readReplay(options.replay, error);
        if (!replay) {
            exitCode = 2;
            return nullptr;
        }
        run = std::make_unique<GameRun>(std::move(*replay));
    } else {
        const SessionConfig config = sessionConfigOf(options, seed);
        run = std::make_unique<GameRun>(config);
        if (options.bot) run->addBot(config.seed);
    }
    if (!options.record.empty() && !run->record(options.record, options.scene, options.fixedDt, error)) {
        exitCode = 1;
        return nullptr;
    }
    return run;
}

}  // namespace swarm
