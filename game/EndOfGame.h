#pragma once
#include <string_view>

namespace swarm {

// The end-screen message of a lost game, chosen by its score.
std::string_view defeatMessage(float score);

}  // namespace swarm
