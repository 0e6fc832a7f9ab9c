#include "app/Headless.h"

#include <iostream>
#include <memory>
#include <optional>

#include "app/Bot.h"
#include "app/Launch.h"
#include "app/Replay.h"
#include "app/Session.h"

namespace swarm {

namespace {
// A game that nobody ends still stops: an hour of game time is far past any real game.
constexpr double kLongestGame = 3600;

int fail(const std::string& error, int code) {
    std::cerr << "spider-swarm: " << error << "\n";
    return code;
}

int runReplay(const Options& options) {
    std::string error;
    const std::optional<Replay> replay = readReplay(options.replay, error);
    if (!replay) return fail(error, 2);
    ReplayRun run(*replay);
    while (!run.done()) run.step();
    const ReplayOutcome outcome = run.outcome();
    Json summary = outcome.summary;
    summary["replay"] = outcome.mismatch.empty() ? "exact" : "diverged";
    std::cout << summary.dump() << std::endl;
    return outcome.mismatch.empty() ? 0 : fail(outcome.mismatch, 1);
}
}  // namespace

int runHeadless(const Options& options) {
    if (!options.replay.empty()) return runReplay(options);
    const SessionConfig config = sessionConfigOf(options, 1);
    Session session(config);
    loadSounds(session.engine(), nullptr);
    Engine& engine = session.engine();

    std::string error;
    std::unique_ptr<ReplayRecorder> recorder;
    if (!startRecording(options, session, recorder, error)) return fail(error, 1);
    std::optional<Bot> bot;
    if (options.bot) bot.emplace(config.seed);

    const double until = options.seconds > 0 ? options.seconds : kLongestGame;
    // Steps are floats, so their sum misses round figures: the run ends at the nearest frame.
    while (engine.time().time < until - options.fixedDt / 2) {
        if (bot) bot->beforeFrame(session);
        if (recorder) recorder->beforeFrame(engine, options.fixedDt);
        session.step(options.fixedDt);
        if (recorder) recorder->afterFrame(engine);
        if (options.seconds <= 0 && session.result() != "running") break;
    }
    if (recorder && !recorder->finish(session, error)) return fail(error, 1);
    std::cout << session.summary().dump() << std::endl;
    return 0;
}

}  // namespace swarm
