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
    bool sound = true;  // off for a screenshot, which has nothing to hear
    // Composes the world on fewer pixels while the machine cannot keep up with the display at full
    // resolution; off, every frame is drawn at full resolution whatever it costs.
    bool adaptiveResolution = true;
    // Presses a button of the scene by its id for a key (Escape: "pause"); the app routes it
    // through its actions so that recordings keep it. Unset: the keys press nothing.
    std::function<void(const std::string& button)> pressButton;
};

// Opens the game window with sound; on failure returns null and says why in `error`.
// Without a sound device the game runs silently: audioOutput() is null then.
// Keys: Escape (or Back) presses the scene's "pause" button through pressButton, M toggles mute in
// the settings, F11 or Alt+Enter toggles full screen.
// The host must outlive the engine whose audio plays through it (or call setOutput(nullptr) first).
std::unique_ptr<Host> makeSdlHost(const WindowOptions& options, std::string& error);

}  // namespace platform
