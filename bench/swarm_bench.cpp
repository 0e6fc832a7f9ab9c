// What the game costs: one frame with N live spiders against a bare Box2D world of the same
// bodies, the headless simulation rate of a bot game, the peak memory of a 10-minute game and
// the time from start to the first rendered frame.
//
//   cmake --build BUILD --target swarm_bench spider-swarm && BUILD/swarm_bench
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "app/GameState.h"
#include "app/Session.h"
#include "game/Starter.h"
#include "spiders/Spider.h"

// POSIX leaves this declaration to the program. runGame copies the list it points to into the
// environment of the game it starts.
extern char** environ;

namespace swarm {
namespace {

// Each step is a fixed sixtieth of a game second however long it takes to compute, so 60 steps are
// one game second.
constexpr float kStep = 1.0f / 60.0f;
using Clock = std::chrono::steady_clock;

// The process id keeps two benchmark runs apart and the name keeps the benchmarks of one run
// apart, as in swarm-bench-4711-bot. Process ids are reused, so whatever an earlier run left under
// the same name is removed first. Deleting the directory afterwards is up to the caller.
std::filesystem::path scratchDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("swarm-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The game scene with exactly `count` live spiders, all awake, and a limit the game never reaches.
class HeldField {
public:
    // The members are built in the order they are declared: prefs_ must exist before config reads
    // it, and config resets the shared statics before the session is constructed. Reordering the
    // fields would break this.
    explicit HeldField(int count) : count_(count), prefs_(scratchDir("field")), session_(config(prefs_)) {
        loadSounds(session_.engine(), nullptr);
        session_.step(kStep);  // loads the scene
        session_.step(kStep);  // the first spiders
        // upkeep goes through the scene and its starter, so it has to wait until the steps above
        // have loaded them. The step after it runs one frame on the corrected field before
        // anything is measured.
        upkeep();
        session_.step(kStep);
    }
    ~HeldField() { std::filesystem::remove_all(prefs_); }

    // Kept apart from upkeep so that a benchmark can time the frame and leave the corrections out.
    void frame() { session_.step(kStep); }

    // Spawns and sleep waves go on as in a game; between frames the field is set back to
    // `count` spiders awake, and the score is held where a spawn brings a single spider.
    void upkeep() {
        Scene& scene = session_.engine().scene();
        Starter* starter = session_.starter();
        Starter::score = 0;
        // Spiders already marked IsDestroy are left out, since counting them would leave the field
        // short of the wanted number.
        std::vector<GameObject*> live;
        for (GameObject* o : scene.findWithTag("spider"))
            if (const Spider* s = o->get<Spider>(); s && !s->IsDestroy) live.push_back(o);
        // At most one of these two loops does anything. With a count of 10 and 12 live spiders,
        // indices 10 and 11 are destroyed and the second loop starts past its end; with 7 live,
        // the first loop is skipped and three spiders are created.
        for (std::size_t i = static_cast<std::size_t>(count_); i < live.size(); ++i) scene.destroy(*live[i]);
        for (std::size_t i = live.size(); i < static_cast<std::size_t>(count_); ++i) scene.instantiate(*starter->spider);
        for (GameObject* o : live) {
            Spider* s = o->get<Spider>();
            if (!s->isSleep) continue;
            s->isSleep = false;
            s->SleepSpider();
        }
    }

private:
    static SessionConfig config(const std::filesystem::path& prefs) {
        // The statics outlive a session, so a field would otherwise begin with what the previous
        // benchmark left in them. The limit is raised after the reset, which could otherwise
        // overwrite it.
        restoreSharedStatics(startingStatics());
        Starter::gameoverLimit = 1e9f;
        SessionConfig c;
        // A fixed seed gives each run the same random start, so timings can be compared.
        c.seed = 42;
        c.prefsDir = prefs;
        return c;
    }

    int count_;
    std::filesystem::path prefs_;
    Session session_;
};

// The same bodies in plain Box2D: circles of the spiders' radius and drag that walk toward
// random points of the field at the spiders' pace, set by position as the game sets them.
class BareWorld {
public:
    explicit BareWorld(int count) {
        std::uniform_real_distribution<float> x(-3.2f, 3.2f), y(-5.8f, 5.0f);
        auto point = [&] { return b2Vec2(x(random_), y(random_)); };
        for (int i = 0; i < count; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = point();
            // No rotation, strong damping and no gravity leave SetTransform in step as the thing
            // that carries a body along, with the solver pushing overlapping circles apart.
            def.fixedRotation = true;
            def.linearDamping = 10;
            def.gravityScale = 0;
            b2Body* body = world_.CreateBody(&def);
            b2CircleShape shape;
            shape.m_radius = 0.3f;
            b2FixtureDef fixture;
            fixture.shape = &shape;
            // Mass is density times area, and the area is pi times 0.3 squared, or pi times 0.09,
            // so each body weighs 1.
            fixture.density = 1 / (b2_pi * 0.09f);
            fixture.friction = 0.2f;
            body->CreateFixture(&fixture);
            bodies_.push_back(body);
            targets_.push_back(point());
        }
    }

    void step() {
        std::uniform_real_distribution<float> x(-3.2f, 3.2f), y(-5.8f, 5.0f);
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            const b2Vec2 at = bodies_[i]->GetPosition();
            b2Vec2 toward = targets_[i] - at;
            const float length = toward.Length();
            const float stride = 0.7f * kStep;
            // One stride is 0.7 / 60, about 0.0117 units. A body nearer than that picks a new
            // target and stands still for this step. The early exit also keeps a length of zero
            // out of the division below.
            if (length <= stride) {
                targets_[i] = b2Vec2(x(random_), y(random_));
                continue;
            }
            toward *= stride / length;
            bodies_[i]->SetTransform(at + toward, 0);
        }
        // Positions are set before the step, so the solver meets the overlaps they cause in the
        // same step. It uses 8 velocity and 3 position iterations.
        world_.Step(kStep, 8, 3);
    }

private:
    b2World world_{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> bodies_;
    std::vector<b2Vec2> targets_;
    // The fixed seed repeats the same starting points and targets in every world of a given size.
    std::mt19937 random_{7};
};

// A second of untimed steps lets bodies created on top of each other separate first. The result is
// a mean, so steps must be above zero.
double secondsPerBareStep(int count, int steps) {
    BareWorld world(count);
    for (int i = 0; i < 60; ++i) world.step();
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) world.step();
    return std::chrono::duration<double>(Clock::now() - start).count() / steps;
}

void BM_GameFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    HeldField field(count);
    for (int i = 0; i < 60; ++i) {
        field.frame();
        field.upkeep();
    }
    // The frames are also timed by hand because the ratio below needs their sum, which must leave
    // out upkeep just as the paused library timer does.
    double framesTime = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        field.frame();
        framesTime += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        field.upkeep();
        state.ResumeTiming();
    }
    const double perFrame = framesTime / static_cast<double>(state.iterations());
    const double bare = secondsPerBareStep(count, 300);
    state.counters["spiders"] = count;
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["bare_us"] = bare * 1e6;
    // How many times dearer a game frame is than bare physics with as many bodies: 200 us against
    // 50 us gives 4.
    state.counters["overPhysics"] = perFrame / bare;
}
BENCHMARK(BM_GameFrame)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_BareBox2DStep(benchmark::State& state) {
    BareWorld world(static_cast<int>(state.range(0)));
    for (int i = 0; i < 60; ++i) world.step();
    for (auto _ : state) world.step();
}
BENCHMARK(BM_BareBox2DStep)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// Game seconds per wall second of a three-minute bot game, as --headless --bot runs it.
void BM_BotGameSimulationRate(benchmark::State& state) {
    constexpr double kGameSeconds = 180;
    double wall = 0;
    for (auto _ : state) {
        const auto prefs = scratchDir("bot");
        // Must come before the session is built, so that the second iteration starts from the same
        // statics as the first.
        restoreSharedStatics(startingStatics());
        SessionConfig config;
        config.seed = 5;
        config.prefsDir = prefs;
        Session session(config);
        loadSounds(session.engine(), nullptr);
        Bot bot(config.seed);
        // Setup and cleanup stay outside this clock, though the library's own time for the
        // iteration includes them.
        const auto start = Clock::now();
        while (session.engine().time().time < kGameSeconds) {
            // The bot acts before the step, so its input counts in that same frame. A game of 180
            // seconds takes about 10800 such rounds.
            bot.beforeFrame(session);
            session.step(kStep);
        }
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(Starter::score);
        std::filesystem::remove_all(prefs);
    }
    // Two iterations simulate 360 game seconds; if they take 3 wall seconds together, the rate is
    // 120.
    state.counters["gameSecondsPerSecond"] = kGameSeconds * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_BotGameSimulationRate)->Iterations(2)->Unit(benchmark::kMillisecond);

// The game executable built beside this benchmark.
std::filesystem::path gameExecutable() {
    // Resolved from the running binary, so the working directory does not matter.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "spider-swarm";
}

struct ChildRun {
    // Stays -1 when the game cannot be started or is ended by a signal, so callers need to test
    // just for zero.
    int exitCode = -1;
    double seconds = 0;
    long peakKiB = 0;
};

ChildRun runGame(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    const std::string program = gameExecutable().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    // The extra entries come first because glibc's getenv returns the first match, which lets them
    // win over an inherited variable of the same name.
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are taken once the list is complete: a growing vector moves its strings, and short
    // ones keep their characters inside the object.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        // wait4 reaps the child and reports the usage of that child, where getrusage would merge
        // all children waited for. Linux gives ru_maxrss in KiB.
        wait4(pid, &status, 0, &usage);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKiB = usage.ru_maxrss;
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&files);
    return run;
}

void BM_PeakMemoryTenMinuteGame(benchmark::State& state) {
    const auto prefs = scratchDir("memory");
    ChildRun run;
    for (auto _ : state) {
        run = runGame({"--headless", "--seconds", "600", "--bot", "--seed", "3", "--prefs", prefs.string()}, {});
        state.SetIterationTime(run.seconds);
    }
    std::filesystem::remove_all(prefs);
    // A failed run would report the memory of a game that never got to its end, so the counter is
    // left out.
    if (run.exitCode != 0) {
        state.SkipWithError(("the game executable did not run: " + gameExecutable().string()).c_str());
        return;
    }
    state.counters["peakRSS_MiB"] = static_cast<double>(run.peakKiB) / 1024;
}
BENCHMARK(BM_PeakMemoryTenMinuteGame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame(benchmark::State& state) {
    const auto dir = scratchDir("screenshot");
    const std::string picture = (dir / "first.png").string();
    ChildRun run;
    for (auto _ : state) {
        run = runGame({"--screenshot", picture, "--at", "0", "--prefs", dir.string()}, {"SDL_VIDEODRIVER=offscreen"});
        state.SetIterationTime(run.seconds);
        // The library accepts leaving its loop early only if the benchmark is then marked as
        // skipped, which the same exit code brings about below.
        if (run.exitCode != 0) break;
    }
    // Must be looked up before the directory goes. A game that exits with zero but writes no
    // picture counts as a failure too.
    const bool drawn = std::filesystem::exists(picture);
    std::filesystem::remove_all(dir);
    if (run.exitCode != 0 || !drawn)
        state.SkipWithError("skipped: the game could not render off screen (no offscreen video driver?)");
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace swarm

BENCHMARK_MAIN();
