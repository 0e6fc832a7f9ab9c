#pragma once
// The names the scenes are loaded by.
#include <array>

namespace swarm {

inline constexpr const char* kSplashScene = "splash";
inline constexpr const char* kMenuScene = "menu";
inline constexpr const char* kGameScene = "game";
inline constexpr const char* kHighScoreScene = "highscores";

// In build order, which the automation interface reports as a scene's index; every way between
// them goes by name.
inline constexpr std::array<const char*, 4> kSceneNames = {kSplashScene, kMenuScene, kGameScene, kHighScoreScene};

}  // namespace swarm
