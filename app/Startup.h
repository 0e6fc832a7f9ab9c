#pragma once
#include <filesystem>
#include <string>

namespace swarm {

// Where the art lives: $SWARM_ASSETS, else the assets folder of this checkout.
std::string assetDir();

// Start-up faults the player can do something about, each told once and plainly.
// False when the game cannot start at all (the message is in `error`).
bool checkAssets(std::string& error);
// Warns (and goes on) when the preferences folder cannot be written.
void warnIfUnwritable(const std::filesystem::path& dir);

}  // namespace swarm
