#include "app/GameRun.h"

#include "platform/Host.h"
#include "platform/Json.h"

namespace swarm {

GameRun::GameRun(const SessionConfig& config) : session_(std::make_unique<Session>(config)) {}

GameRun::GameRun(std::unique_ptr<ReplayPlayback> playback)
    : playback_(std::move(playback)), session_(std::make_unique<Session>(playback_->sessionConfig())) {}

std::unique_ptr<GameRun> GameRun::playBack(Replay replay, std::string& error) {
    auto playback = ReplayPlayback::start(std::move(replay), error);
    return playback ? std::unique_ptr<GameRun>(new GameRun(std::move(playback))) : nullptr;
}

GameRun::~GameRun() {
    // The session goes before the temporary preferences folder of a playback.
    session_.reset();
}

void GameRun::addBot(std::uint64_t seed) { bot_ = std::make_unique<Bot>(seed); }

bool GameRun::record(const std::filesystem::path& file, const std::string& firstScene, float dt, std::string& error) {
    recorder_ = ReplayRecorder::open(file, replayStartOf(*session_, dt, firstScene), error);
    return recorder_ != nullptr;
}

bool GameRun::perform(const Action& action) {
    if (playback_ || !swarm::perform(engine(), action)) return false;
    if (recorder_) recorder_->note(engine(), action);
    return true;
}

bool GameRun::pressChosen(std::string (*choose)(Scene& scene)) {
    Action press;
    press.kind = Action::Kind::Press;
    press.name = engine().hasScene() ? choose(engine().scene()) : "";
    return !press.name.empty() && perform(press);
}

void GameRun::frame(float dt) {
    Engine& e = engine();
    if (playback_) {
        // The recording plays, not whatever else reached the engine.
        e.input().dropPending();
        dt = playback_->beforeFrame(e);
    }
    if (bot_) bot_->beforeFrame(*session_);
    if (recorder_) recorder_->beforeFrame(e, dt);
    session_->step(dt);
    if (recorder_) recorder_->afterFrame(e);
    if (playback_) playback_->afterFrame(e);
}

bool GameRun::done() const { return playback_ && playback_->done(session_->engine()); }

ReplayOutcome GameRun::outcome() { return playback_ ? playback_->outcome(*session_) : ReplayOutcome{session_->summary(), 0, {}}; }

bool GameRun::finish(std::string& error) {
    session_->saveBeforeEnd();
    return !recorder_ || recorder_->finish(*session_, error);
}

void runOnHost(platform::Host& host, GameRun& run, const std::function<bool()>& stop) {
    while (frameOnHost(host, run, stop)) {
    }
}

bool frameOnHost(platform::Host& host, GameRun& run, const std::function<bool()>& stop) {
    Engine& engine = run.engine();
    if (!host.pumpEvents(engine)) return false;
    const float dt = host.frameDelta();
    if (!host.focused()) return true;
    if (stop()) return false;
    run.frame(dt);
    host.present(engine);
    return true;
}

}  // namespace swarm
