// The click of the menus' buttons.
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"

namespace swarm {

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm click() {
    Pcm out = chirp(1500, 900, 0.008, 0.03);
    mixInto(out, noiseBurst(91, 4000, 4000, 0.001, 0.7, 0.006), 0.0, 0.3f);
    return out;
}

}  // namespace

SWARM_SOUND("click", click, SoundKind::FrequentEffect, 0.03);

}  // namespace swarm
