// What drawing a frame costs in the window back end, off screen: the world with its light, composed
// on the CPU or drawn by the graphics card (here Mesa's software one), the interface on top, with N
// live spiders on the field.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <time.h>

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
    // software:1 is the window as a player without a graphics card gets it: OpenGL asked what is
    // behind it, then the world composed for SDL's software renderer.
    using Drawing = platform::WindowOptions::Drawing;
    window.drawing = state.range(3) != 0 ? Drawing::Gpu : state.range(4) != 0 ? Drawing::Auto : Drawing::Cpu;
    std::string error;
    std::unique_ptr<platform::Host> host = platform::makeSdlHost(window, error);
    if (!host) state.SkipWithError(("no window off screen: " + error).c_str());
    return host;
}

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Besides the wall time: the CPU time of the thread that draws (with a real graphics card, the
// CPU's whole share of the graphics card's path), and of all threads (the compositor's helpers, and
// the software OpenGL's own, which do the graphics card's work here).
struct CpuTimes {
    double thread = 0, process = 0;
    double threadStart = 0, processStart = 0;
    void start() {
        threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    void stop() {
        thread += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        process += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    }
    void report(benchmark::State& state) const {
        state.counters["cpu_ms"] = benchmark::Counter(thread * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["all_cpu_ms"] = benchmark::Counter(process * 1e3, benchmark::Counter::kAvgIterations);
    }
};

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
    CpuTimes cpu;
    const auto first = std::chrono::steady_clock::now();
    for (auto _ : state) {
        host->pumpEvents(field.engine());
        field.frame();
        field.upkeep();
        const auto start = std::chrono::steady_clock::now();
        cpu.start();
        host->present(field.engine());
        cpu.stop();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    cpu.report(state);
    // An OpenGL draws on after the frame is handed over; the whole loop's pace holds that work too.
    state.counters["loop_ms"] = benchmark::Counter(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"spiders", "height", "adaptive", "gpu", "software"})
    ->Args({10, 960, 0, 0, 0})->Args({100, 960, 0, 0, 0})->Args({100, 1920, 0, 0, 0})->Args({100, 960, 1, 0, 0})->Args({100, 1920, 1, 0, 0})
    ->Args({10, 960, 0, 1, 0})->Args({100, 960, 0, 1, 0})->Args({100, 1920, 0, 1, 0})
    ->Args({100, 960, 0, 0, 1})->Args({100, 1920, 0, 0, 1})->Args({100, 1920, 1, 0, 1})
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
    CpuTimes cpu;
    for (auto _ : state) {
        if (!field.beamFiring()) field.fireBeam();
        host->pumpEvents(field.engine());
        field.frame();
        const auto start = std::chrono::steady_clock::now();
        cpu.start();
        host->present(field.engine());
        cpu.stop();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1e3;
    cpu.report(state);
}
BENCHMARK(BM_RenderBeamFrame)
    ->ArgNames({"spiders", "height", "adaptive", "gpu", "software"})
    ->Args({100, 960, 0, 0, 0})->Args({100, 960, 1, 0, 0})->Args({100, 960, 0, 1, 0})
    ->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace swarm
