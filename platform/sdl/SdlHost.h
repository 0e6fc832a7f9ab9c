#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Host.h"

namespace platform {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    std::string title = "Spider Swarm";
    // Called after the M key has flipped engine.audio().mix().muted, so settings can store it.
    std::function<void()> onMuteToggled;
};

// Opens the game window with sound; on failure returns null and says why in `error`.
// Without a sound device the game runs silently: audioOutput() is null then.
// Keys: Escape (or Back) presses the scene's "pause" button, M toggles mute, F11 toggles full screen.
// The host must outlive the engine whose audio plays through it (or call setOutput(nullptr) first).
std::unique_ptr<Host> makeSdlHost(const WindowOptions& options, std::string& error);

}  // namespace platform
