/*
 * Turns the command line into one run of the program and its exit status: 2 for options that do
 * not parse, 1 when the asset check fails, otherwise whatever the chosen mode returns. Help is
 * answered before the assets are checked, so the usage text prints even when that check would
 * fail.
 */
#include <cstdio>
#include <iostream>

#include "app/Control.h"
#include "app/Headless.h"
#include "app/Launch.h"
#include "app/Options.h"
#include "app/Startup.h"
#include "app/WindowLoop.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = swarm::parseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "spider-swarm: " << error << "\n\n" << swarm::usage();
        return 2;
    }
    if (options->mode == swarm::Options::Mode::Help) {
        std::cout << swarm::usage();
        return 0;
    }
    if (!swarm::checkAssets(error)) {
        std::cerr << "spider-swarm: " << error << "\n";
        return 1;
    }
    switch (options->mode) {
        // Already answered above; the case only keeps the switch complete.
        case swarm::Options::Mode::Help: return 0;
        case swarm::Options::Mode::Headless:
            // A named recording is verified instead of a new headless game being played.
            return options->watch.empty() ? swarm::runHeadless(*options) : swarm::verifyFile(options->watch);
        case swarm::Options::Mode::Export: return swarm::exportBest(*options);
        case swarm::Options::Mode::WriteSounds: return swarm::writeSoundFiles(options->soundsDir);
        case swarm::Options::Mode::Control: return swarm::runControl(*options);
        case swarm::Options::Mode::Screenshot:
        case swarm::Options::Mode::Window: return swarm::runWindow(*options);
    }
    return 0;
}
