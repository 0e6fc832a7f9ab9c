#include "app/Session.h"

#include <iostream>

#include "app/Scenes.h"
#include "app/Startup.h"
#include "game/Starter.h"
#include "scenes/SoundBank.h"
#include "services/AdvertCards.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
Label* labelOf(const ObjectRef& ref) { return ref ? ref->get<Label>() : nullptr; }
}  // namespace

Session::Session(const SessionConfig& config)
    : engine_(platform::EngineConfig{config.seed, config.prefsDir, assetDir()}) {
    engine_.device().setScreenSize(config.screen);
    auto adverts = platform::makeLocalAdService(config.ads, config.adClock);
    adverts->setPresenter(makeAdvertCards(engine_));
    engine_.setAdService(std::move(adverts));
    auto push = std::make_unique<platform::LocalPushService>(
        engine_.settings(), config.desktopNotifications ? platform::findDesktopNotifier() : nullptr);
    push_ = push.get();
    engine_.setPushService(std::move(push));
    registerScenes(engine_);
    loadSounds(engine_, nullptr);
    if (!engine_.loadScene(config.firstScene)) engine_.loadScene(0);
}

void Session::step(float dt) {
    engine_.frame(dt);
    countKills();
    reportFailedSaves();
}

int Session::failedSaves() { return engine_.prefs().failedSaves() + engine_.settings().failedSaves(); }

// Each failed save once, as it happens, for whoever watches a run without a screen.
void Session::reportFailedSaves() {
    const struct {
        const char* what;
        int failures;
        const std::string& problem;
        int& reported;
    } stores[] = {
        {"score", engine_.prefs().failedSaves(), engine_.prefs().problem(), reportedScoreFailures_},
        {"settings", engine_.settings().failedSaves(), engine_.settings().problem(), reportedSettingsFailures_},
    };
    for (const auto& store : stores) {
        if (store.failures == store.reported) continue;
        store.reported = store.failures;
        std::cerr << "spider-swarm: the " << store.what << " could not be saved: " << store.problem
                  << ". The next save tries again.\n";
    }
}

Starter* Session::starter() {
    if (!engine_.hasScene()) return nullptr;
    for (Behaviour* b : engine_.scene().list<Behaviour>())
        if (auto* s = dynamic_cast<Starter*>(b); s && s->object().activeInHierarchy()) return s;
    return nullptr;
}

void Session::countKills() {
    if (!engine_.hasScene()) return;
    engine_.scene().findWithTag("spider", tagged_);
    for (GameObject* o : tagged_) {
        const Spider* s = o->get<Spider>();
        if (s && s->IsDestroy && (s->touched || s->bladeTouched || s->IsBeamHit || s->isVibrating))
            killed_.insert(o->serial());
    }
}

std::string Session::result() {
    Starter* s = starter();
    if (!s || !s->gameOver()) return "running";
    const Label* title = labelOf(s->GameOverTextObj);
    return title && title->text == "Victory!" ? "won" : "lost";
}

Json Session::summary() {
    Json j;
    j["seed"] = engine_.seed();
    j["frames"] = engine_.time().frameCount;
    j["time"] = engine_.time().time;
    j["score"] = Starter::score;
    j["spiderCounter"] = Starter::spiderCounter;
    j["result"] = result();
    j["kills"] = kills();
    return j;
}

void loadSounds(Engine& engine, AudioOutput* output) {
    std::vector<std::string> names;
    for (std::string_view name : soundNames()) {
        engine.audio().registerClip(std::string(name), soundLength(name));
        names.emplace_back(name);
    }
    if (output)
        output->provideClips(std::move(names), [](const std::string& name) {
            platform::synth::Pcm pcm = makeSound(name);
            return platform::ClipSamples{std::move(pcm.samples), pcm.sampleRate, pcm.channels};
        });
    engine.audio().setOutput(output);
}

}  // namespace swarm
