// Loads the window back end, a library beside the executable, when a window opens.
#include <dlfcn.h>

#include <filesystem>

#include "platform/Host.h"

namespace platform {

namespace {
constexpr const char* kBackEnd = "libswarm-window.so";
constexpr const char* kEntry = "swarmOpenSdlWindow";
}  // namespace

std::unique_ptr<Host> openWindow(const WindowOptions& options, std::string& error) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / kBackEnd;
    // Loaded for the rest of the run: the host it makes lives until the program ends.
    void* backEnd = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!backEnd) {
        error = std::string("cannot load the window back end: ") + dlerror();
        return nullptr;
    }
    using Open = Host* (*)(const WindowOptions*, std::string*);
    auto open = reinterpret_cast<Open>(dlsym(backEnd, kEntry));
    if (!open) {
        error = std::string("the window back end ") + file.string() + " has no " + kEntry;
        return nullptr;
    }
    return std::unique_ptr<Host>(open(&options, &error));
}

}  // namespace platform
