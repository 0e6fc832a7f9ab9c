#pragma once
// Whole-buffer gzip, the form in which the game keeps and shares its recordings: libdeflate, in
// the window's build and, built from the same Debian source, in the page's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `bytes` as a gzip member, compressed as tightly as libdeflate does.
std::string gzipped(std::string_view bytes);
// Whether `bytes` begin as a gzip member does.
bool looksGzipped(std::string_view bytes);
// What the gzip member `bytes` holds, when it is at most `largest` bytes; nothing, with the
// reason in `why` ("is damaged", "is not gzip", "holds more than N bytes", "goes on after its
// end"), when it is not.
std::optional<std::string> gunzipped(std::string_view bytes, std::size_t largest, std::string& why);

}  // namespace platform
