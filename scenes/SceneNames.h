#pragma once
// The names the scenes are loaded by.
#include <array>

namespace swarm {

inline constexpr const char* kSplashScene = "splash";
inline constexpr const char* kMenuScene = "menu";
inline constexpr const char* kGameScene = "game";
inline constexpr const char* kHighScoreScene = "highscores";

// In build order: the splash, the menu and the game follow one another, and the menu and the
// game move between each other by their places in it; the best scores are reached by name.
inline constexpr std::array<const char*, 4> kSceneNames = {kSplashScene, kMenuScene, kGameScene, kHighScoreScene};

}  // namespace swarm
