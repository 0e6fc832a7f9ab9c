#pragma once
// The names the scenes are loaded by.
#include <array>

namespace swarm {

inline constexpr const char* kSplashScene = "splash";
inline constexpr const char* kMenuScene = "menu";
inline constexpr const char* kGameScene = "game";
inline constexpr const char* kHighScoreScene = "highscores";
// A game watched again: one the device kept, or one passed on in a file.
inline constexpr const char* kWatchScene = "watch";
// The world board's lists: today's and all time's.
inline constexpr const char* kBoardScene = "board";

// In build order, which the automation interface reports as a scene's index; every way between
// them goes by name.
inline constexpr std::array<const char*, 6> kSceneNames = {kSplashScene, kMenuScene, kGameScene, kHighScoreScene,
                                                           kWatchScene, kBoardScene};

}  // namespace swarm
