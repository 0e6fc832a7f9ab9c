#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Host.h"

namespace platform {

// The window back end on SDL2, linked in (tests and benchmarks) or loaded by openWindow.
// Keys: Escape (or Back) calls pressBack, M toggles mute in the settings, F11 or Alt+Enter toggles
// full screen.
// The host must outlive the engine whose audio plays through it (or call setOutput(nullptr) first).
std::unique_ptr<Host> makeSdlHost(const WindowOptions& options, std::string& error);

}  // namespace platform

// What openWindow looks up in the loaded back end.
extern "C" platform::Host* swarmOpenSdlWindow(const platform::WindowOptions* options, std::string* error);
