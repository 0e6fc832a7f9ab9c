#include "app/Startup.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "scenes/SoundBank.h"

namespace swarm {

namespace fs = std::filesystem;

std::string assetDir() {
    if (const char* dir = std::getenv("SWARM_ASSETS"); dir && *dir) return dir;
    return SWARM_ASSET_DIR;
}

bool checkAssets(std::string& error) {
    const fs::path dir = assetDir();
    std::error_code ec;
    if (fs::is_directory(dir / "sprites", ec)) return true;
    error = "the game's pictures are missing: no folder " + (dir / "sprites").string() +
            ". Run the game from its build of this checkout, or point SWARM_ASSETS at the assets folder.";
    return false;
}

void warnIfUnwritable(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path probe = dir / ".write-test";
    bool ok = !ec && static_cast<bool>(std::ofstream(probe) << "ok");
    fs::remove(probe, ec);
    if (!ok)
        std::cerr << "spider-swarm: cannot write to " << dir.string()
                  << ": scores and settings will not be kept. Choose another folder with --prefs DIR.\n";
}

int writeSoundFiles(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    try {
        writeAllSounds(dir.string());
    } catch (const std::runtime_error& e) {
        std::cerr << "spider-swarm: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace swarm
