#pragma once
// The names the scenes are loaded by.

namespace swarm {

inline constexpr const char* kGameScene = "game";
inline constexpr const char* kHighScoreScene = "highscores";

}  // namespace swarm
