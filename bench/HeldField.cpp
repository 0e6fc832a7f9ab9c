/*
 * Keeps a real game session at a chosen number of awake spiders so that frames can be measured
 * under a steady load. The constructor loads the scene and fills it; after that the caller
 * alternates frame() with upkeep(), since spawns and sleep go on between the two. fireBeam() runs
 * both itself while it waits for old sparks to die out.
 */
#include "bench/HeldField.h"

#include <unistd.h>

#include <vector>

#include "app/GameState.h"
#include "game/Starter.h"
#include "spiders/Spider.h"

namespace swarm {

// Whatever the folder held is deleted first, so a second call with the same name in one process
// empties the folder of the first.
std::filesystem::path scratchDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("swarm-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

namespace {
SessionConfig heldConfig(const std::filesystem::path& prefs) {
    platform::SharedStatics::all().resetToStart();
    // Set after the reset, so that this limit is the one the session starts with.
    Round::gameoverLimit = 1e9f;
    SessionConfig c;
    c.seed = 42;
    c.prefsDir = prefs;
    return c;
}
}  // namespace

// prefs_ is declared before session_ because heldConfig needs the folder, and it resets the shared
// statics before the session is built.
HeldField::HeldField(int count) : count_(count), prefs_(scratchDir("field")), session_(heldConfig(prefs_)) {
    session_.engine().prefs().setInt("HasLaunched", 1);  // a game like any other, without the first hints
    session_.step(kBenchStep);  // loads the scene
    session_.step(kBenchStep);  // the first spiders
    upkeep();
    session_.step(kBenchStep);
}

HeldField::~HeldField() { std::filesystem::remove_all(prefs_); }

void HeldField::upkeep() {
    Scene& scene = session_.engine().scene();
    Starter* starter = session_.starter();
    Round::score = 0;
    std::vector<GameObject*> live;
    for (GameObject* o : scene.findWithTag("spider"))
        if (const Spider* s = o->get<Spider>(); s && !s->IsDestroy) live.push_back(o);
    // With a count of 100 and 103 live spiders, the last three go; with 97, the next loop adds
    // three.
    for (std::size_t i = static_cast<std::size_t>(count_); i < live.size(); ++i) scene.destroy(*live[i]);
    for (std::size_t i = live.size(); i < static_cast<std::size_t>(count_); ++i) scene.instantiate(*starter->spider);
    for (GameObject* o : live) {
        Spider* s = o->get<Spider>();
        if (!s->isSleep) continue;
        s->isSleep = false;
        s->SleepSpider();
    }
}

bool HeldField::beamFiring() {
    const Starter* starter = session_.starter();
    return starter && starter->beam.firing();
}

void HeldField::fireBeam() {
    Engine& engine = session_.engine();
    Starter* starter = session_.starter();
    const Camera* camera = engine.scene().mainCamera();
    if (!starter || !camera) return;
    // On the ground by the bottom edge, out of the spiders' way.
    const Vec2 finger = camera->worldToScreen({0, -5.6f, 0}, engine.device().screenSize());
    if (fingerDown_) engine.input().fingerUp(0, finger);
    const ParticleEmitter* sparks = starter->beam.DestructionEffect.get();
    do {
        frame();
        upkeep();
    } while (sparks && !sparks->particles().empty());
    starter->beam.LoaderBar->setValue(80);
    engine.input().fingerDown(0, finger);
    fingerDown_ = true;
    // Gives up after 600 frames, ten seconds of game time, so the caller may return to a beam that
    // is not firing.
    for (int i = 0; i < 600 && !starter->beam.firing(); ++i) frame();
}

}  // namespace swarm
