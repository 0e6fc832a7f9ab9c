#pragma once
#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

// Turns the light over the field into a danger signal that follows how many more spiders the
// field can take before the game is lost: white while there is room, a slow pulse when the
// margin gets small, a steady warning close to the limit, a flicker at it and darkness beyond.
// The light also drifts from side to side above the field.
class AmbientLight : public BehaviourOf<AmbientLight> {
public:
    // Which way the drift goes: towards negative x, and upwards.
    static inline bool reverse = false;
    static inline bool reversey = false;
    // The ambient light, once an AmbientLight has been created; the beam dims and restores it.
    // Cleared when its scene goes.
    static inline Light2D* myLight = nullptr;

    Vec3 pos{0, 0, 0};
    float remainingSpiders = 45;  // the margin: spiders the field can still take
    Color color0;                 // the warning colour, one end of the pulse
    Color color1;                 // the other end of the pulse
    float duration = 1;           // seconds of one sweep of the pulse

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("pos", s.pos); v("remainingSpiders", s.remainingSpiders); v("color0", s.color0);
        v("color1", s.color1); v("duration", s.duration);
    }

    ~AmbientLight() override;
    void onCreate() override;
    void onFrame() override;

private:
    void resetRadius();
    void updateMargin();
    void drift();
    void signalDanger();
    Routine FlickeringLight();

    Light2D* ownLight = nullptr;
    RoutineHandle flickering;
};

// The one light over the play field, with its danger colours.
void buildAmbientLight(Scene& scene);

SWARM_SHARED_STATIC(AmbientLight, reverse);
SWARM_SHARED_STATIC(AmbientLight, reversey);

}  // namespace swarm
