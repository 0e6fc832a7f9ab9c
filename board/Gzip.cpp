#include "board/Gzip.h"

#include <libdeflate.h>

#include <cstdint>
#include <memory>

namespace swarm::board {

namespace {
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
// The smallest gzip member: a 10-byte header, an empty block, the checksum and the size.
constexpr std::size_t kShortestGzip = 18;
}  // namespace

std::optional<std::string> inflateGzip(std::string_view gzip, std::size_t most, InflateProblem& problem) {
    if (gzip.size() < kShortestGzip || static_cast<unsigned char>(gzip[0]) != 0x1f ||
        static_cast<unsigned char>(gzip[1]) != 0x8b) {
        problem = InflateProblem::NotGzip;
        return std::nullopt;
    }
    // The trailer names the inflated size (modulo 4 GiB): the buffer is made for it, and a
    // member that inflates to more does not fit and is damage.
    const auto* end = reinterpret_cast<const unsigned char*>(gzip.data() + gzip.size());
    const std::uint32_t size = static_cast<std::uint32_t>(end[-4]) | static_cast<std::uint32_t>(end[-3]) << 8 |
                               static_cast<std::uint32_t>(end[-2]) << 16 | static_cast<std::uint32_t>(end[-1]) << 24;
    if (size > most) {
        problem = InflateProblem::TooLarge;
        return std::nullopt;
    }
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
    std::string text(size, '\0');
    std::size_t read = 0, written = 0;
    const libdeflate_result result =
        libdeflate_gzip_decompress_ex(d.get(), gzip.data(), gzip.size(), text.data(), text.size(), &read, &written);
    if (result != LIBDEFLATE_SUCCESS || read != gzip.size() || written != size) {
        problem = InflateProblem::Damaged;
        return std::nullopt;
    }
    return text;
}

std::string deflateGzip(std::string_view text) {
    std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(9));
    std::string out(libdeflate_gzip_compress_bound(c.get(), text.size()), '\0');
    out.resize(libdeflate_gzip_compress(c.get(), text.data(), text.size(), out.data(), out.size()));
    return out;
}

}  // namespace swarm::board
