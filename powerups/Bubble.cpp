// The bubble that carries a power-up.
#include "powerups/Bubble.h"

#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm bubblePop() {
    Pcm out = chirp(480, 1900, 0.018, 0.06);
    mixInto(out, noiseBurst(71, 5000, 5000, 0.001, 0.7, 0.008), 0.0, 0.3f);  // the film tearing
    mixInto(out, chirp(1000, 2600, 0.012, 0.035), 0.022, 0.3f);
    return out;
}

}  // namespace

SWARM_SOUND("bubblePop", bubblePop, SoundKind::Effect);

}  // namespace swarm
