#include "app/Headless.h"

#include <cstdio>
#include <iostream>

#include "app/Session.h"
#include "game/Starter.h"

namespace swarm {

namespace {
// A game that nobody ends still stops: an hour of game time is far past any real game.
constexpr double kLongestGame = 3600;
}

int runHeadless(const Options& options) {
    SessionConfig config;
    config.seed = options.seed.value_or(1);
    config.prefsDir = options.prefsDir;
    config.firstScene = options.scene;
    Session session(config);
    loadSounds(session.engine(), nullptr);
    const double until = options.seconds > 0 ? options.seconds : kLongestGame;
    Engine& engine = session.engine();
    while (engine.time().time < until - 1e-9) {
        session.step(options.fixedDt);
        if (options.seconds <= 0 && session.result() != "running") break;
    }
    std::cout << session.summary().dump() << std::endl;
    return 0;
}

}  // namespace swarm
