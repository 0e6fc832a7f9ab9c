// What drawing a frame costs in the window back end, off screen: the world composed on the CPU
// with its light, the interface on top, with N live spiders on the field.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/HeldField.h"
#include "platform/sdl/SdlHost.h"

namespace swarm {
namespace {

void BM_RenderFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::WindowOptions window;
    window.height = static_cast<int>(state.range(1));
    window.width = window.height * 9 / 16;
    window.sound = false;
    window.adaptiveResolution = false;  // the cost of every pixel
    std::string error;
    std::unique_ptr<platform::Host> host = platform::makeSdlHost(window, error);
    if (!host) {
        state.SkipWithError(("no window off screen: " + error).c_str());
        return;
    }
    HeldField field(count);
    // Past the age at which spiders grow old and radiate: the field at its busiest.
    for (int i = 0; i < 65 * 60; ++i) {
        field.frame();
        field.upkeep();
    }
    for (auto _ : state) {
        host->pumpEvents(field.engine());
        field.frame();
        field.upkeep();
        const auto start = std::chrono::steady_clock::now();
        host->present(field.engine());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["spiders"] = count;
    state.counters["height_px"] = static_cast<double>(window.height);
}
BENCHMARK(BM_RenderFrame)
    ->Args({10, 960})->Args({100, 960})->Args({100, 1920})
    ->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace swarm
