#pragma once
// The game's identifiers at the advertising and push-notification services. Each is a setting
// (in settings.json) whose default is the game's own, so another build or a test device can
// name its own without a change to the game.
#include <string>

#include "scenes/Engine.h"

namespace swarm {

struct ServiceIdentifier {
    const char* setting;
    const char* fallback;
    std::string in(const Settings& settings) const { return settings.text(setting, fallback); }
};

inline constexpr ServiceIdentifier kInterstitialUnit{"interstitialAdUnit", "spider-pub-4417920385516023/6120983457"};
inline constexpr ServiceIdentifier kRewardedUnit{"rewardedAdUnit", "spider-pub-4417920385516023/9035172864"};
inline constexpr ServiceIdentifier kPushAppId{"pushAppId", "5f2c8e4a-9b1d-4c7e-a3f6-0d8b2e1c7a94"};

}  // namespace swarm
