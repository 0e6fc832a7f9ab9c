/*
 * Packs and unpacks whole buffers in memory, freeing the libdeflate objects on every way out.
 * Unpacking checks the first bytes, then the size and the end of the data, and gives a reason for
 * each refusal.
 */
#include "platform/Compress.h"

#include <libdeflate.h>

#include <memory>

namespace platform {

namespace {
// The tightest: recordings are compressed once, at the end of a game, and kept long.
constexpr int kLevel = 12;

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
}  // namespace

std::string gzipped(std::string_view bytes) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kLevel));
    if (!compressor) return {};
    // The bound covers the worst case, so the result fits; the string is then cut to the bytes
    // written.
    std::string out(libdeflate_gzip_compress_bound(compressor.get(), bytes.size()), '\0');
    out.resize(libdeflate_gzip_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size()));
    return out;
}

bool looksGzipped(std::string_view bytes) {
    // Where char is signed, 0x8b would read as negative and never match without the cast.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::optional<std::string> gunzipped(std::string_view bytes, std::size_t largest, std::string& why) {
    if (!looksGzipped(bytes)) {
        why = "is not gzip";
        return std::nullopt;
    }
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) {
        why = "cannot be decompressed here, for want of memory";
        return std::nullopt;
    }
    // One byte more than allowed tells a member that holds too much from one that fills it.
    std::string out(largest + 1, '\0');
    std::size_t used = 0, made = 0;
    switch (libdeflate_gzip_decompress_ex(decompressor.get(), bytes.data(), bytes.size(), out.data(), out.size(), &used, &made)) {
        case LIBDEFLATE_SUCCESS: break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            why = "holds more than " + std::to_string(largest) + " bytes";
            return std::nullopt;
        default:
            why = "is damaged";
            return std::nullopt;
    }
    // With `largest` 10 the buffer holds 11: 11 bytes unpack and are refused here, while 12
    // already fail above for want of space.
    if (made > largest) {
        why = "holds more than " + std::to_string(largest) + " bytes";
        return std::nullopt;
    }
    // Decompression stops after the first member, so anything behind it, even a second member, is
    // refused.
    if (used != bytes.size()) {
        why = "goes on after its end";
        return std::nullopt;
    }
    out.resize(made);
    return out;
}

}  // namespace platform
