#pragma once
// The life every power-up shares: it rises inside the bubble, drops out once the bubble is
// popped, acts, and goes back to rest; a bubble left alone for 10 s takes it away unused.
#include <cstddef>
#include <string>
#include <vector>

#include "scenes/Engine.h"

namespace swarm {

class Spider;

namespace powerups {

// A released power-up falls; a resting one waits below the field, drifting up against its floor.
inline constexpr float kReleasedGravity = 1;
inline constexpr float kRestingGravity = -0.2f;
inline constexpr double kBubbleLifetime = 10;

// The live spiders now, in the order the tag search finds them: a power-up's fixed snapshot.
std::vector<ObjectRef> snapshotLiveSpiders(Scene& scene);
// The spider of a snapshot entry while it still exists, carries a Spider and is not dying.
Spider* stillLive(const ObjectRef& entry);
// How many snapshot entries a partial effect visits: the divisor grows by one at 33 and at 75.
std::size_t shareOf(std::size_t snapshotSize, std::size_t smallFieldDivisor);

// In the game scene: the bubble and the power-ups drift alike, so the icon stays inside the
// bubble, and they wait below the field.
inline constexpr float kDriftDrag = 2.5f;
inline constexpr Vec3 kWaitingPlace{1, -7, 0};
inline constexpr int kIconOrder = 30;
inline constexpr int kBubbleOrder = kIconOrder + 1;

// What the power-ups share in the scene.
struct SceneParts {
    ObjectRef bubble;
    ObjectRef bonus;
    Ref<ParticleEmitter> leftClouds, rightClouds;
};
// A power-up object with its icon, rigid body and audio source, resting off until its first spawn.
GameObject& buildPowerUpObject(Scene& scene, const std::string& name, const std::string& icon);

// The side clouds take each effect's own start values before they play.
void styleClouds(ParticleEmitter* emitter, Color color, float speed, float size);
void playLoop(AudioSource* source, const AudioClip& clip);

}  // namespace powerups

// The shared cycle; each power-up adds its own object and body, its release and its effect.
template <class Derived>
class PowerUpCycle : public BehaviourOf<Derived> {
public:
    ObjectRef bubble;
    Vec3 oriPos{0, 0, 0};  // where it rests: the place of its first spawn
    Ref<AudioSource> audioSource;

    // Where a power-up is in its life.
    enum class Stage { Resting, Rising, Released };
    Stage stage() const { return stage_; }

    // A power-up object is off until its first spawn, so this runs where the spawn put it.
    void onCreate() override {
        oriPos = this->object().position();
        stage_ = Stage::Rising;
    }
    void onEnable() override {
        timeoutStarted_ = false;
        stage_ = Stage::Rising;
    }
    void onFrame() override {
        if (!timeoutStarted_) {
            timeoutStarted_ = true;
            this->startRoutine(timeout());
        }
        if (releasable()) release();
    }

protected:
    virtual GameObject* powerUpObject() const = 0;
    virtual RigidBody* powerUpBody() const = 0;
    // The power-up's own release actions; they drop it and start its effect.
    virtual void release() = 0;
    // Released in the first frame after the popped bubble has gone.
    virtual bool releasable() const { return !(bubble && bubble->activeSelf()) && !released(); }

    bool released() const { return stage_ == Stage::Released; }
    // It falls from where the bubble burst.
    void drop() {
        stage_ = Stage::Released;
        if (RigidBody* body = powerUpBody()) body->gravityScale = powerups::kReleasedGravity;
    }
    // The last step of every effect. Switching the object off ends the effect's routine once
    // it next waits, so callers finish before they wait again.
    bool returnToRest() {
        GameObject* own = powerUpObject();
        if (!own || !own->activeSelf()) return false;
        own->setActive(false);
        stage_ = Stage::Resting;
        if (RigidBody* body = powerUpBody()) body->gravityScale = powerups::kRestingGravity;
        own->setPosition(oriPos);
        return true;
    }

private:
    // The gravity scale is left for the next spawn to set.
    Routine timeout() {
        co_await Wait{powerups::kBubbleLifetime};
        GameObject* carrier = bubble.get();
        if (!carrier || !carrier->activeSelf()) co_return;
        carrier->setActive(false);
        carrier->setPosition(oriPos);
        if (GameObject* own = powerUpObject()) {
            own->setActive(false);
            own->setPosition(oriPos);
        }
        stage_ = Stage::Resting;
    }

    bool timeoutStarted_ = false;  // once per spawn
    Stage stage_ = Stage::Resting;
};

}  // namespace swarm
