#include "platform/sdl/SdlHost.h"

namespace platform {

std::unique_ptr<Host> makeSdlHost(const WindowOptions&, std::string& error) {
    error = "the window back end is not built yet; run with --headless";
    return nullptr;
}

}  // namespace platform
