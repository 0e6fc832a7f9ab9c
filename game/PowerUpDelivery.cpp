// Sending power-ups into play: a bubble with one of them inside, once the score allows.
#include "game/Starter.h"

namespace swarm {

// The delivery plugs in here.
void Starter::deliverPowerUps() {}

}  // namespace swarm
