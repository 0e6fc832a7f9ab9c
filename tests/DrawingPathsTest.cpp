// The graphics card and the CPU compositor draw the same picture of the same frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Session.h"
#include "game/Starter.h"
#include "platform/sdl/SdlHost.h"
#include "scenes/SceneNames.h"
#include "spiders/Spider.h"
#include "tests/IgnoredAllocations.h"

namespace swarm {
namespace {

using Drawing = platform::WindowOptions::Drawing;
constexpr Vec2 kScreen{270, 480};

platform::Host::Picture drawnBy(Drawing drawing, Session& session) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowOptions window;
    window.width = static_cast<int>(kScreen.x);
    window.height = static_cast<int>(kScreen.y);
    window.sound = false;
    window.adaptiveResolution = false;
    window.drawing = drawing;
    std::string error;
    const auto host = platform::makeSdlHost(window, error);
    EXPECT_TRUE(host) << error;
    return host ? host->capture(session.engine()) : platform::Host::Picture{};
}

struct Difference {
    double mean = 0;      // per channel, in levels of 255
    double farShare = 0;  // of the pixels, those with a channel off by more than kFar
    // Rounding and filtering differ by a few levels; a missing rim or spark differs by many more.
    static constexpr int kFar = 12;
};

Difference between(const platform::Host::Picture& a, const platform::Host::Picture& b) {
    Difference d;
    std::size_t far = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int off = std::abs(static_cast<int>(a.argb[i] >> shift & 0xffu) - static_cast<int>(b.argb[i] >> shift & 0xffu));
            d.mean += off;
            worst = std::max(worst, off);
        }
        if (worst > Difference::kFar) ++far;
    }
    d.mean /= 3.0 * static_cast<double>(a.argb.size());
    d.farShare = static_cast<double>(far) / static_cast<double>(a.argb.size());
    return d;
}

// Sprites half burnt away.
int burning(Scene& scene) {
    int count = 0;
    for (const SpriteRenderer* r : scene.list<SpriteRenderer>())
        if (r->object().activeInHierarchy() && r->material.hasFloat(Spider::kFadeProperty)) {
            const float fade = r->material.getFloat(Spider::kFadeProperty);
            if (fade > 0.1f && fade < 0.5f) ++count;
        }
    return count;
}

struct Scratch {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("swarm-drawing-" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

// A field of spiders with the beam firing into it: the light dimmed, shining sparks added on top,
// spiders burning away with glowing rims; then the same with the light off; then the menu.
TEST(DrawingPaths, TheGraphicsCardDrawsWhatTheCompositorDraws) {
    const Scratch scratch;
    SessionConfig config;
    config.seed = 5;
    config.prefsDir = scratch.dir;
    config.screen = kScreen;
    Session game(config);
    game.engine().prefs().setInt("HasLaunched", 1);
    for (int frame = 0; frame < 40 * 60; ++frame) game.step(1.0f / 60);
    Starter* starter = game.starter();
    ASSERT_TRUE(starter);
    starter->beam.LoaderBar->setValue(80);
    const Camera* camera = game.engine().scene().mainCamera();
    game.engine().input().fingerDown(0, camera->worldToScreen({0, -5.6f, 0}, kScreen));
    for (int frame = 0; frame < 600 && !starter->beam.firing(); ++frame) game.step(1.0f / 60);
    ASSERT_TRUE(starter->beam.firing());
    // On until the sparks have set spiders burning.
    for (int frame = 0; frame < 120 && burning(game.engine().scene()) < 10; ++frame) game.step(1.0f / 60);
    ASSERT_GE(burning(game.engine().scene()), 10);

    config.firstScene = kMenuScene;
    Session menu(config);
    menu.step(1.0f / 60);
    [[maybe_unused]] const IgnoredAllocations windowLibraries;

    const struct {
        const char* what;
        Session& session;
        bool lightOff;
    } cases[] = {{"beam firing", game, false}, {"light off", game, true}, {"menu", menu, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lightOff) game.engine().scene().list<Light2D>().front()->setEnabled(false);
        const platform::Host::Picture cpu = drawnBy(Drawing::Cpu, c.session), gpu = drawnBy(Drawing::Gpu, c.session);
        ASSERT_EQ(cpu.argb.size(), static_cast<std::size_t>(kScreen.x * kScreen.y));
        ASSERT_EQ(gpu.argb.size(), cpu.argb.size());
        const Difference d = between(cpu, gpu);
        EXPECT_LT(d.mean, 2.0);
        // A few dozen pixels at most: the rims of the burning spiders alone are over a hundred.
        EXPECT_LT(d.farShare, 0.0002);
    }
}

}  // namespace
}  // namespace swarm
