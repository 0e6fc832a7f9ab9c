#pragma once
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

// The blade out on the field: it follows the finger, kills and scores every spider it touches
// but the old ones, sprays the splash's colour and hums while it runs.
class Blade : public BehaviourOf<Blade> {
public:
    // How fast the blade closes in on the finger: about half the way a second.
    static inline float speed = 0.7f;

    Ref<AudioSource> audioSource;  // the hum and the kill sounds
    ObjectRef bladeRunning;        // active while the blade runs
    AudioClip dragSound;
    AudioClip greenkill;
    AudioClip violetkill;
    Ref<ParticleEmitter> spill;
    bool playingAudio = false;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("audioSource", s.audioSource); v("bladeRunning", s.bladeRunning); v("dragSound", s.dragSound);
        v("greenkill", s.greenkill); v("violetkill", s.violetkill); v("spill", s.spill);
        v("playingAudio", s.playingAudio);
    }

    void onCreate() override;
    void onFrame() override;
    void onContact(GameObject& other) override;

private:
    bool running() const;
    void keepHumming();
    void followFinger();
    Routine slowMove(ObjectRef spider);
};

// The blade the controller puts out at a streak of 16: a piece the finger drags, with a spinning
// piece on it. It kills with the sounds of touch kills.
struct BuiltBlade {
    ObjectRef dragPiece;
    Ref<RigidBody> dragBody;
    ObjectRef rotationPiece;
    Ref<SpriteRenderer> bladeImg;
};
BuiltBlade buildBlade(Scene& scene, const AudioClip& greenKill, const AudioClip& violetKill);

SWARM_SHARED_TUNING(Blade, speed);

}  // namespace swarm
