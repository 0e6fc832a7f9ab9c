#pragma once
// Where the engine runs: a window with sound and touch, or nothing at all (tests, bots, benchmarks).
#include <memory>
#include <string>

namespace platform {

class Engine;
class AudioOutput;

class Host {
public:
    virtual ~Host() = default;
    // Feeds this frame's input to the engine; false once the player has closed the game.
    virtual bool pumpEvents(Engine& engine) = 0;
    // Real seconds the next frame covers.
    virtual float frameDelta() = 0;
    // Shows the frame the engine has just computed.
    virtual void present(Engine& engine) = 0;
    virtual AudioOutput* audioOutput() = 0;
    // Draws the engine's frame as present() would and writes it as a PNG; false where nothing is drawn.
    virtual bool saveScreenshot(Engine& engine, const std::string& path) {
        (void)engine;
        (void)path;
        return false;
    }
    // False while the window is in the background; the game clock and sound hold still then.
    virtual bool focused() const { return true; }
};

// Runs frames of exactly `fixedDt` seconds as fast as the machine allows, with no window or sound.
std::unique_ptr<Host> makeHeadlessHost(float fixedDt);

}  // namespace platform
