#pragma once
// Replays: a run's seed, steps and every input as JSON lines, and playing them back.
//
// The first line starts the run: {"replay":"spider-swarm","version":1,"seed":..,"dt":..,
// "scene":..,"prefs":{..},"statics":{..}}. Then, in the order they happened, the inputs, each
// with the frame it was fed before: {"frame":N,"finger":"down"|"move"|"up"|"cancel","id":I,
// "x":X,"y":Y}, {"frame":N,"load":SCENE[,"seed":S]}, {"frame":N,"press":BUTTON}, and
// {"frame":N,"dt":D} for a frame whose step differs from the run's. Every so often a check
// {"check":N,"hash":H} holds the state hash after frame N. The last line ends the run:
// {"end":true,"frames":N,"hash":H,"summary":{..}}.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Actions.h"
#include "game/Platform.h"

namespace swarm {

class Session;

inline constexpr int kReplayVersion = 1;

// How a run began: enough to start the same game again.
struct ReplayStart {
    std::uint64_t seed = 1;
    float dt = 1.0f / 60.0f;
    std::string scene = "game";
    Json prefs = Json::object();
    Json statics = Json::object();
};

struct Replay {
    struct TimedAction {
        std::uint64_t frame;  // fed before this frame
        Action action;
    };
    struct Step {
        std::uint64_t frame;
        float dt;
    };
    struct Check {
        std::uint64_t frame;  // the state after this frame
        std::uint64_t hash;
    };
    ReplayStart start;
    std::vector<TimedAction> actions;
    std::vector<Step> steps;
    std::vector<Check> checks;
    std::uint64_t frames = 0;
    std::uint64_t endHash = 0;
    Json summary;
};

// Reads a replay file; a file that is not one, is damaged or was cut short gives nothing and
// a reason in `error` that names the file and the line.
std::optional<Replay> readReplay(const std::filesystem::path& file, std::string& error);

// The start of a run in `session`, taken before its first frame.
ReplayStart replayStartOf(Session& session, float dt, const std::string& scene);

class ReplayRecorder {
public:
    // Creates the file and writes the start line; on failure returns null and says why.
    static std::unique_ptr<ReplayRecorder> open(const std::filesystem::path& file, const ReplayStart& start,
                                                 std::string& error);

    // A load or press carried out between frames.
    void note(const Engine& engine, const Action& action);
    // Just before a frame of `dt` seconds: the finger events waiting for it.
    void beforeFrame(const Engine& engine, float dt);
    // Just after a frame: now and then the state hash, so a replay can tell where it went astray.
    void afterFrame(Engine& engine);
    // Writes the end line and closes the file; false when the file was not written completely.
    bool finish(Session& session, std::string& error);

private:
    ReplayRecorder(std::ofstream out, std::filesystem::path file, float dt);
    void write(const Json& line);

    std::ofstream out_;
    std::filesystem::path file_;
    float dt_;
};

// Feeds a replay to a session frame by frame.
class ReplayPlayer {
public:
    explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}

    bool done(const Engine& engine) const { return engine.time().frameCount >= replay_.frames; }
    // Carries out what was recorded before the next frame and returns that frame's step.
    float beforeFrame(Engine& engine);
    // Compares the state with the recording's check for the frame just run, if it has one.
    void afterFrame(Engine& engine);
    // The first checked frame whose state differs from the recording's.
    std::optional<std::uint64_t> divergedAt() const { return divergedAt_; }

private:
    const Replay& replay_;
    std::size_t nextAction_ = 0;
    std::size_t nextStep_ = 0;
    std::size_t nextCheck_ = 0;
    std::optional<std::uint64_t> divergedAt_;
};

struct ReplayOutcome {
    Json summary;
    std::uint64_t endHash = 0;
    // Empty when the game went exactly as recorded; else what differed, first thing first.
    std::string mismatch;
};

// Plays a replay to its end in a fresh session that starts as the recorded one did (seed,
// scene, preferences in a temporary folder, statics). `afterFrame` sees every frame.
ReplayOutcome playReplay(const Replay& replay, const std::function<void(Session&)>& afterFrame = {});

}  // namespace swarm
