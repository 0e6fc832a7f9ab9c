// The curing injection.
#include "powerups/Injection.h"

#include "powerups/PowerUps.h"
#include "rules/PowerUpFlags.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
constexpr double kBeforeMarks = 1.2;
constexpr double kBeforeCure = 2;
constexpr double kBeforeUnmarking = 2;
constexpr double kAfterUnmarking = 3;
constexpr float kCuredAge = 1;

// The mark is the spider's own renderer, otherwise off until a splash death.
SpriteRenderer* markOf(Spider& s) { return s.object().get<SpriteRenderer>(); }
}  // namespace

// The list is fixed here, so a spider born after the release gets neither mark nor cure. The flag
// goes up before the injection even falls.
void InjectionPowerUp::release() {
    PowerUpFlags::cure = true;
    spiders = powerups::snapshotLiveSpiders(scene());
    drop();
    startRoutine(activateinjection());
}

// Counted from the release, the marks come at 1.2 s, the cure at 3.2 s, the unmarking at 5.2 s and
// the rest at 8.2 s. Spiders can die during each wait, so every pass looks them up again with
// stillLive().
Routine InjectionPowerUp::activateinjection() {
    co_await Wait{kBeforeMarks};
    powerups::playLoop(audioSource.get(), pillsound);
    for (const ObjectRef& entry : spiders) {
        Spider* s = powerups::stillLive(entry);
        SpriteRenderer* mark = s ? markOf(*s) : nullptr;
        if (mark && !mark->enabled() && s->isInfected) mark->setEnabled(true);
    }
    co_await Wait{kBeforeCure};
    // Each pass asks afresh: one infected since the marks is cured unmarked.
    for (const ObjectRef& entry : spiders) {
        Spider* s = powerups::stillLive(entry);
        if (!s || !s->isInfected) continue;
        s->timer = kCuredAge;
        s->isPhaseTwo = false;
        s->tooOld = false;
        s->isInfected = false;
        if (ParticleEmitter* radiation = s->radiation.get()) radiation->stop();
        s->ChangeSkin(Spider::GreenNormal);
    }
    co_await Wait{kBeforeUnmarking};
    // The cure has cleared isInfected, so marks are found by the renderer being on. stillLive()
    // leaves out dying spiders, which keeps the picture of a splash death showing.
    for (const ObjectRef& entry : spiders) {
        Spider* s = powerups::stillLive(entry);
        SpriteRenderer* mark = s ? markOf(*s) : nullptr;
        if (mark && mark->enabled()) mark->setEnabled(false);
    }
    if (AudioSource* source = audioSource.get()) source->stop();
    co_await Wait{kAfterUnmarking};
    GameObject* own = injection.get();
    if (!own || !own->activeSelf()) co_return;
    PowerUpFlags::cure = false;
    returnToRest();
}

// ---- In the game scene ----

GameObject& buildInjection(Scene& scene, const powerups::SceneParts& parts) {
    GameObject& o = powerups::buildPowerUpObject(scene, "injection", "sprites/powerup_injection.svg");
    auto& shot = o.add<InjectionPowerUp>();
    shot.bubble = parts.bubble;
    shot.injection = &o;
    shot.injectionBody = o.get<RigidBody>();
    // The same loop the pill plays; Pill.cpp registers it.
    shot.pillsound = {"pill"};
    shot.audioSource = o.get<AudioSource>();
    return o;
}

namespace {
// The cure comes only while an old spider radiates, and then about half of the time.
bool cureIsDue(const std::vector<ObjectRef>& liveSpiders, Random& random) {
    // The first radiating old spider settles it with one draw, so ten of them give no better
    // chance than one. With none, no random number is used up.
    for (const ObjectRef& entry : liveSpiders) {
        const Spider* s = entry ? entry->get<Spider>() : nullptr;
        if (!s || !s->tooOld || !s->radiation || !s->radiation->isPlaying()) continue;
        return random.range(1, 2) == 2;
    }
    return false;
}
}  // namespace

// Row 0 keeps it out of the draw, so cureIsDue is its only way into a delivery.
SWARM_POWER_UP(injection, 4, 0, buildInjection, cureIsDue);

}  // namespace swarm
