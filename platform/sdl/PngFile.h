#pragma once
// Screenshots as PNG files, written quickly: filtered by the row above and compressed at the
// fastest level, which costs a fraction of the usual time for a file a quarter larger. Free of SDL.
#include <cstdint>
#include <string>

namespace platform::sdl {

// Opaque ARGB rows `pitch` bytes apart, written as 8-bit RGB; false (with `error` set) where the
// file could not be written.
bool writePng(const std::string& path, const std::uint32_t* argb, int width, int height, int pitch, std::string& error);

}  // namespace platform::sdl
