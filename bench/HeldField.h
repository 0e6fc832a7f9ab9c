#pragma once
// The game scene held at a chosen number of live spiders, for measuring frames.
#include <filesystem>
#include <string>

#include "app/Session.h"

namespace swarm {

inline constexpr float kBenchStep = 1.0f / 60.0f;

// A fresh, empty folder in the temporary directory, unique to this process.
std::filesystem::path scratchDir(const std::string& name);

// The game scene with exactly `count` live spiders, all awake, and a limit the game never reaches.
class HeldField {
public:
    explicit HeldField(int count);
    ~HeldField();
    HeldField(const HeldField&) = delete;
    HeldField& operator=(const HeldField&) = delete;

    void frame() { session_.step(kBenchStep); }
    // Spawns and sleep waves go on as in a game; between frames the field is set back to
    // `count` spiders awake, and the score is held where a spawn brings a single spider.
    void upkeep();
    Engine& engine() { return session_.engine(); }
    // Whether a beam is firing; and, once the last one's sparks have died out, with the field
    // set back to `count` awake spiders, a finger resting on a full charge until the next goes off.
    bool beamFiring();
    void fireBeam();

private:
    int count_;
    std::filesystem::path prefs_;
    Session session_;
    bool fingerDown_ = false;
};

}  // namespace swarm
