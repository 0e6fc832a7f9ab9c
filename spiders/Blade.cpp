// The blade: out at a streak of 16, dragged by the finger, killing what it touches.
#include "spiders/Blade.h"

#include <algorithm>

#include "scenes/Ui.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {
// The finger is this far from the camera, on the field.
constexpr float kFieldDepth = 10;
// The splash has its colour by then.
constexpr double kSpillAfter = 0.16;
constexpr double kSpillSeconds = 0.74;
}  // namespace

void Blade::onCreate() {
    if (ParticleEmitter* spray = spill.get()) spray->stop();
}

void Blade::onFrame() {
    keepHumming();
    followFinger();
}

bool Blade::running() const { return bladeRunning && bladeRunning->activeSelf(); }

void Blade::keepHumming() {
    AudioSource* source = audioSource.get();
    if (!source) return;
    if (running() && !playingAudio) {
        playingAudio = true;
        source->clip = dragSound;
        source->loop = true;
        source->play();
    } else if (!running()) {
        // The hum ends with its current pass rather than being cut.
        playingAudio = false;
        source->setLoop(false);
    }
}

void Blade::followFinger() {
    if (input().touchCount() == 0 || !running()) return;
    const Touch& finger = input().touch(0);
    // A touch that has just come down or gone up does not pull.
    if (finger.phase != TouchPhase::Moved && finger.phase != TouchPhase::Stationary) return;
    const Camera* camera = scene().mainCamera();
    if (!camera) return;
    const Vec3 target = camera->screenToWorld(finger.position, engine().device().screenSize(), kFieldDepth);
    const Vec3 at = object().position();
    const float t = std::clamp(speed * time().deltaTime, 0.0f, 1.0f);
    object().setPosition(at + (target - at) * t);
    // The finger leads the blade; bumps do not send it sliding off.
    if (auto* body = object().get<RigidBody>()) body->setVelocity({0, 0});
}

void Blade::onContact(GameObject& other) {
    if (other.tag() != "spider") return;
    Spider* s = other.get<Spider>();
    // Old spiders are immune to the blade.
    if (!s || s->IsDestroy || s->tooOld) return;
    // Blade kills change the score only: the streak and the charge are the taps' own.
    s->kill(KillCause::Blade, KillPay::Points);
    if (AudioSource* source = audioSource.get()) source->playOneShot(s->isPhaseTwo ? violetkill : greenkill);
    startRoutine(slowMove(ObjectRef(&other)));
}

Routine Blade::slowMove(ObjectRef spider) {
    co_await Wait{kSpillAfter};
    // A victory, a revive or a defeat may have swept the spider away meanwhile.
    GameObject* splashed = spider.get();
    const SpriteRenderer* splash = splashed ? splashed->get<SpriteRenderer>() : nullptr;
    if (!splash || !spill) co_return;
    spill->startColor = splash->color;
    spill->play();
    co_await Wait{kSpillSeconds};
    if (ParticleEmitter* spray = spill.get()) spray->stop();
}

// ---- In the game scene ----

namespace {
constexpr float kBladeRadius = 0.45f;
constexpr int kBladeOrder = 1;
constexpr float kGlowScale = 1.35f;
const Color kGlow{1.0f, 0.6f, 0.2f, 0.85f};
constexpr int kSpillOrder = 6;  // over the spiders' bodies, under the beam

// Drops of the splash's colour flung off the blade's teeth.
void makeSpill(ParticleEmitter& spray) {
    spray.sprite = "sprites/particle_dot.svg";
    spray.startSize = 0.2f;
    spray.startSizeSpread = 0.4f;
    spray.startSpeed = 3.2f;
    spray.startSpeedSpread = 0.4f;
    spray.spread = 360;
    spray.drag = 2.5f;
    spray.gravityModifier = 0.25f;
    spray.lifetime = 0.55f;
    spray.lifetimeSpread = 0.3f;
    spray.emissionRate = 70;
    spray.shapeRadius = 0.35f;
    spray.endSizeFactor = 0.5f;
    spray.fadeOut = 0.4f;
    spray.looping = true;
    spray.maxParticles = 120;
    spray.sortingOrder = kSpillOrder;
}
}  // namespace

BuiltBlade buildBlade(Scene& scene, const AudioClip& greenKill, const AudioClip& violetKill) {
    GameObject& blade = scene.create("dragPiece");
    blade.add<CircleCollider>().radius = kBladeRadius;
    auto& body = blade.add<RigidBody>();
    body.type = RigidBody::Type::Dynamic;
    body.gravityScale = 0;
    body.constraints = FreezeRotation;
    body.canSleep = false;  // the finger moves it into spiders at rest, which must feel it

    GameObject& rotation = scene.create("rotationPiece", &blade);
    auto& spin = rotation.add<AnimationPlayer>();
    spin.addClip(ui::clip("spin", 0.4f, true, {{"", AnimatedProperty::Rotation, {{0, 0}, {0.4f, -360}}}}));
    spin.setDefaultClip("spin");
    spin.playDefaultOnCreate = true;
    auto& picture = rotation.add<SpriteRenderer>();
    picture.sprite = "sprites/blade.svg";
    picture.sortingOrder = kBladeOrder;
    GameObject& glowObject = scene.create("glow", &rotation);
    glowObject.setLocalScale({kGlowScale, kGlowScale, 1});
    auto& glow = glowObject.add<SpriteRenderer>();
    glow.sprite = "sprites/blade_glow.svg";
    glow.color = kGlow;
    glow.additive = true;
    glow.sortingOrder = kBladeOrder - 1;

    auto& spray = scene.create("spill", &blade).add<ParticleEmitter>();
    makeSpill(spray);
    auto& drag = blade.add<Blade>();
    drag.audioSource = &blade.add<AudioSource>();
    // The spinning piece, not the blade itself: it goes off while the blade falls away, when
    // the blade's own behaviour still runs to end the hum.
    drag.bladeRunning = &rotation;
    drag.dragSound = {"drag"};
    drag.greenkill = greenKill;
    drag.violetkill = violetKill;
    drag.spill = Ref<ParticleEmitter>(&spray);
    blade.setActive(false);

    return {&blade, &body, &rotation, &picture};
}

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm drag() {
    constexpr double kLength = 1.0;
    constexpr double kBladePasses = 14.0;  // per second, a whole number per loop
    Pcm out = periodicNoise(81, kLength);
    StateVariableFilter air(1500, 1.5, kRate), body(700, 0.8, kRate);
    processLoop(out, [&](float x, std::size_t i) {
        const double t = static_cast<double>(i) / kRate;
        const double pass = 0.5 + 0.5 * sineCycle(kBladePasses * t);
        const float whoosh = air.process(x).band * static_cast<float>(0.15 + 0.85 * pass * pass);
        const float motor = sineCycle(196.0 * t) * 0.5f + sineCycle(392.0 * t) * 0.3f + sineCycle(588.0 * t) * 0.15f;
        return whoosh + 0.3f * body.process(motor).low * static_cast<float>(0.75 + 0.25 * pass);
    });
    return out;
}

}  // namespace

SWARM_SOUND("drag", drag, SoundKind::Loop, 1.0);

}  // namespace swarm
