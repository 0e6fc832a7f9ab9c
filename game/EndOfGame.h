#pragma once
#include <string_view>

#include "scenes/Engine.h"

namespace swarm {

class Starter;

// The end-screen message of a lost game, chosen by its score.
std::string_view defeatMessage(float score);

// The end screen with the victory's celebration, the revive indicator and offer, and the close
// button of the game scene.
void bindEndOfGame(Scene& scene, Starter& starter);

}  // namespace swarm
