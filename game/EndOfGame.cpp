// Placeholder bodies until the end of the game is built.
#include "game/Starter.h"

namespace swarm {

void Starter::keepCloseButton() {}
void Starter::resumeAfterRevive() {}
void Starter::grantRevives() {}
void Starter::checkVictory() {}
void Starter::decideEndOfGame() {}
void Starter::defeat() {}
void Starter::closeRewardedBlock() {}
void Starter::UpdateHighScore() {}

}  // namespace swarm
