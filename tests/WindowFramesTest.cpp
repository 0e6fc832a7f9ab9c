// The window keeps some of a frame's work for the next one; what it shows must never depend on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/Session.h"
#include "platform/sdl/SdlHost.h"
#include "tests/IgnoredAllocations.h"

namespace swarm {
namespace {

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::unique_ptr<platform::Host> offScreenWindow(bool softwareRenderer) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowOptions window;
    window.width = 144;  // small: the sanitizer build composes slowly
    window.height = 256;
    window.sound = false;
    window.adaptiveResolution = false;
    // The fastest renderer even on a software OpenGL, which auto would trade for SDL's own.
    window.drawing = platform::WindowOptions::Drawing::Cpu;
    window.softwareRenderer = softwareRenderer;
    std::string error;
    auto host = platform::makeSdlHost(window, error);
    EXPECT_TRUE(host) << error;
    return host;
}

// A window that has drawn every frame of a game shows the same picture as a new one drawing only
// the last, also after the backdrop it keeps between frames has been tinted; with the fastest
// renderer and with SDL's software one, which lends the compositor its own pixels.
TEST(WindowFrames, ShowTheSameAsAFreshWindow) {
    const auto dir = std::filesystem::temp_directory_path() / ("swarm-frames-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SessionConfig config;
    config.seed = 4;
    config.prefsDir = dir;
    Session session(config);
    [[maybe_unused]] const IgnoredAllocations windowLibraries;
    for (const bool software : {false, true}) {
        for (const bool tinted : {false, true}) {
            {
                auto host = offScreenWindow(software);
                ASSERT_TRUE(host);
                for (int frame = 0; frame < 40; ++frame) {
                    host->pumpEvents(session.engine());
                    session.step(1.0f / 60);
                    host->present(session.engine());
                }
                if (tinted) session.engine().scene().find("Background")->get<platform::SpriteRenderer>()->color = {0.5f, 0.7f, 1, 1};
                ASSERT_TRUE(host->saveScreenshot(session.engine(), (dir / "kept.png").string()));
            }
            {
                auto host = offScreenWindow(software);
                ASSERT_TRUE(host);
                ASSERT_TRUE(host->saveScreenshot(session.engine(), (dir / "fresh.png").string()));
            }
            EXPECT_EQ(bytesOf(dir / "kept.png"), bytesOf(dir / "fresh.png")) << (tinted ? "after a tint" : "untouched")
                << (software ? ", software renderer" : "");
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace swarm
