#include "app/WindowLoop.h"

#include <chrono>
#include <iostream>
#include <random>

#include "app/Actions.h"
#include "app/Launch.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/Startup.h"
#include "platform/sdl/SdlHost.h"

namespace swarm {

using platform::Host;
using platform::makeSdlHost;
using platform::WindowOptions;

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
    if (!host.saveScreenshot(engine, options.screenshot)) {
        std::cerr << "spider-swarm: could not write the screenshot to " << options.screenshot << "\n";
        return 1;
    }
    return 0;
}
}  // namespace

int runWindow(const Options& options) {
    const bool screenshot = options.mode == Options::Mode::Screenshot;
    const SessionConfig config = sessionConfigOf(options, screenshot ? 1 : freshSeed());
    std::string error;
    // A replay brings its own session, started as the recorded one was.
    std::optional<Replay> replay;
    if (!options.replay.empty() && !(replay = readReplay(options.replay, error))) {
        std::cerr << "spider-swarm: " << error << "\n";
        return 2;
    }
    std::unique_ptr<ReplayRun> run = replay ? std::make_unique<ReplayRun>(*replay) : nullptr;
    std::unique_ptr<Session> ownSession = run ? nullptr : std::make_unique<Session>(config);
    Session& session = run ? run->session() : *ownSession;
    Engine& engine = session.engine();
    warnIfUnwritable(engine.prefs().file().parent_path());

    std::unique_ptr<ReplayRecorder> recorder;
    if (!startRecording(options, session, recorder, error)) {
        std::cerr << "spider-swarm: " << error << "\n";
        return 1;
    }

    WindowOptions window;
    window.fullscreen = options.fullscreen;
    window.sound = !screenshot;
    window.adaptiveResolution = !screenshot;
    // A key's press goes into the recording like a tap's; while a recording plays, keys press nothing.
    if (!run)
        window.pressButton = [&engine, &recorder](const std::string& button) {
            Action press;
            press.kind = Action::Kind::Press;
            press.name = button;
            if (perform(engine, press) && recorder) recorder->note(engine, press);
        };
    std::unique_ptr<Host> host = makeSdlHost(window, error);
    if (!host) {
        std::cerr << "spider-swarm: " << error << "\n";
        return 1;
    }
    loadSounds(engine, host->audioOutput());
    // The host and its mixer go before the session: the scene's sounds stop without them.
    struct Unplug {
        Engine& engine;
        ~Unplug() { engine.audio().setOutput(nullptr); }
    } unplug{engine};
    if (screenshot) return takeScreenshot(session, *host, options);

    while (host->pumpEvents(engine)) {
        const float dt = host->frameDelta();
        // In the background the game holds still: no clock, no sound.
        if (!host->focused()) continue;
        if (run) {
            if (run->done()) break;
            // The recording plays, not the fingers on this window.
            engine.input().dropPending();
            run->step();
        } else {
            if (recorder) recorder->beforeFrame(engine, dt);
            session.step(dt);
            if (recorder) recorder->afterFrame(engine);
        }
        host->present(engine);
    }
    if (recorder && !recorder->finish(session, error)) {
        std::cerr << "spider-swarm: " << error << "\n";
        return 1;
    }
    if (run) {
        const ReplayOutcome outcome = run->outcome();
        std::cout << outcome.summary.dump() << std::endl;
        if (!outcome.mismatch.empty()) {
            std::cerr << "spider-swarm: " << outcome.mismatch << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace swarm
