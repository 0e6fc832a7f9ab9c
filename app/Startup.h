#pragma once
#include <filesystem>
#include <string>

namespace platform {
class Engine;
}

namespace swarm {

// Where the art lives: $SWARM_ASSETS, else the assets folder of this checkout.
std::string assetDir();

// Start-up faults the player can do something about, each told once and plainly.
// False when the game cannot start at all (the message is in `error`).
bool checkAssets(std::string& error);
// Says on standard error (and goes on) when the scores or the settings cannot be kept: their
// file cannot be read, or their folder cannot be written. The stores then say so themselves.
// (A damaged file set aside is told of by the session, as later ones are.)
void reportStoreProblems(platform::Engine& engine);

// The --write-sounds mode: every sound of the game as a WAV file in `dir`, which is made if need
// be. 0, or 1 with the reason on standard error when the files cannot be written.
int writeSoundFiles(const std::filesystem::path& dir);

}  // namespace swarm
