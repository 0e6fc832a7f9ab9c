#pragma once
#include <memory>
#include <string>

#include "platform/Host.h"

namespace platform {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    std::string title = "Spider Swarm";
};

// Opens the game window with sound; on failure returns null and says why in `error`.
std::unique_ptr<Host> makeSdlHost(const WindowOptions& options, std::string& error);

}  // namespace platform
