#include "app/Launch.h"

#include "app/Startup.h"

namespace swarm {

SessionConfig sessionConfigOf(const Options& options, std::uint64_t seed) {
    SessionConfig config;
    config.seed = options.seed.value_or(seed);
    config.prefsDir = options.prefsDir;
    config.firstScene = options.firstScene();
    if (options.size) config.screen = *options.size;
    config.ads = options.ads;
    // A window waits for its adverts in real time; every other run is answered by its frames, so
    // it comes out the same each time. Recordings keep the answers either way.
    const bool realTime = options.mode == Options::Mode::Window;
    config.adClock = realTime ? platform::AdClock::RealTime : platform::AdClock::Frames;
    config.desktopNotifications = realTime;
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
        run = GameRun::playBack(std::move(*replay), error);
        if (!run) {
            exitCode = 1;
            return nullptr;
        }
    } else {
        const SessionConfig config = sessionConfigOf(options, seed);
        run = std::make_unique<GameRun>(config);
        if (options.bot) run->addBot(config.seed);
    }
    if (!options.record.empty() && !run->record(options.record, options.firstScene(), options.fixedDt, error)) {
        exitCode = 1;
        return nullptr;
    }
    reportStoreProblems(run->engine());
    return run;
}

}  // namespace swarm
