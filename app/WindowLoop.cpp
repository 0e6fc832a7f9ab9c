#include "app/WindowLoop.h"

#include <chrono>
#include <iostream>
#include <random>

#include "app/Session.h"
#include "app/Startup.h"
#include "platform/sdl/SdlHost.h"

namespace swarm {

namespace {
std::uint64_t freshSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Renders the scene after `at` seconds of play at a fixed step and writes it as a PNG.
int takeScreenshot(Session& session, Host& host, const Options& options) {
    Engine& engine = session.engine();
    do {
        host.pumpEvents(engine);
        session.step(options.fixedDt);
    } while (engine.time().time < options.at - 1e-9);
    host.present(engine);
    if (!host.saveScreenshot(options.screenshot)) {
        std::cerr << "spider-swarm: could not write the screenshot to " << options.screenshot << "\n";
        return 1;
    }
    return 0;
}
}  // namespace

int runWindow(const Options& options) {
    SessionConfig config;
    const bool screenshot = options.mode == Options::Mode::Screenshot;
    config.seed = options.seed.value_or(screenshot ? 1 : freshSeed());
    config.prefsDir = options.prefsDir;
    config.firstScene = options.scene;
    Session session(config);
    Engine& engine = session.engine();
    warnIfUnwritable(engine.prefs().file().parent_path());

    WindowOptions window;
    window.fullscreen = options.fullscreen;
    std::string error;
    std::unique_ptr<Host> host = makeSdlHost(window, error);
    if (!host) {
        std::cerr << "spider-swarm: " << error << "\n";
        return 1;
    }
    loadSounds(engine, host->audioOutput());
    if (screenshot) return takeScreenshot(session, *host, options);

    while (host->pumpEvents(engine)) {
        const float dt = host->frameDelta();
        // In the background the game holds still: no clock, no sound.
        if (!host->focused()) continue;
        session.step(dt);
        host->present(engine);
    }
    return 0;
}

}  // namespace swarm
