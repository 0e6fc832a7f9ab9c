// What drawing a frame costs in the window back end, off screen: the world composed on the CPU
// with its light, the interface on top, with N live spiders on the field.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/HeldField.h"
#include "platform/sdl/SdlHost.h"

namespace swarm {
namespace {

std::unique_ptr<platform::Host> offScreenWindow(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::WindowOptions window;
    window.height = static_cast<int>(state.range(1));
    window.width = window.height * 9 / 16;
    window.sound = false;
    // Off: the cost of every pixel; on: what the window settles at when that is too much.
    window.adaptiveResolution = state.range(2) != 0;
    std::string error;
    std::unique_ptr<platform::Host> host = platform::makeSdlHost(window, error);
    if (!host) state.SkipWithError(("no window off screen: " + error).c_str());
    return host;
}

void BM_RenderFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<platform::Host> host = offScreenWindow(state);
    if (!host) return;
    HeldField field(count);
    // Past the age at which spiders grow old and radiate: the field at its busiest. The last
    // seconds are shown, so an adaptive window has settled before the measuring starts.
    constexpr int kWarmUpFrames = 65 * 60, kShownWarmUpFrames = 10 * 60;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        if (i >= kWarmUpFrames - kShownWarmUpFrames) host->pumpEvents(field.engine());
        field.frame();
        field.upkeep();
        if (i >= kWarmUpFrames - kShownWarmUpFrames) host->present(field.engine());
    }
    for (auto _ : state) {
        host->pumpEvents(field.engine());
        field.frame();
        field.upkeep();
        const auto start = std::chrono::steady_clock::now();
        host->present(field.engine());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"spiders", "height", "adaptive"})
    ->Args({10, 960, 0})->Args({100, 960, 0})->Args({100, 1920, 0})->Args({100, 960, 1})->Args({100, 1920, 1})
    ->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Drawing the frames of a beam fired into N spiders: the dimmed field, hundreds of shining sparks,
// the shock wave's rings across the whole picture, the dissolves' rims. The charge between beams
// is not shown.
void BM_RenderBeamFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<platform::Host> host = offScreenWindow(state);
    if (!host) return;
    HeldField field(count);
    // The window's first frames draw every picture for the first time.
    for (int i = 0; i < 60; ++i) {
        host->pumpEvents(field.engine());
        field.frame();
        field.upkeep();
        host->present(field.engine());
    }
    double worst = 0;
    for (auto _ : state) {
        if (!field.beamFiring()) field.fireBeam();
        host->pumpEvents(field.engine());
        field.frame();
        const auto start = std::chrono::steady_clock::now();
        host->present(field.engine());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1e3;
}
BENCHMARK(BM_RenderBeamFrame)
    ->ArgNames({"spiders", "height", "adaptive"})
    ->Args({100, 960, 0})->Args({100, 960, 1})
    ->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace swarm
