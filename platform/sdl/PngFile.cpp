/*
 * Builds a complete PNG in memory, then writes it to disk in one go. The pixels are filtered row
 * by row into one buffer, which libdeflate packs into a single zlib stream. putChunk appends to
 * the end of the file's bytes, so the calls must follow the order the format demands: IHDR, IDAT,
 * IEND.
 */
#include "platform/sdl/PngFile.h"

#include <libdeflate.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::sdl {

namespace {
constexpr int kFastestLevel = 1;
constexpr std::uint8_t kFilterUp = 2;

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data, hence `start`
// is taken after the length. The array of 5 is four letters and the closing zero, which is not
// written.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    putBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putBigEndian(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
}  // namespace

bool writePng(const std::string& path, const std::uint32_t* argb, int width, int height, int pitch, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "no pixels to write";
        return false;
    }
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // One filter byte leads each row: a width of 2 gives 7 bytes.
    const std::size_t rowBytes = 1 + 3 * w;
    std::vector<std::uint8_t> filtered(rowBytes * h);
    // The first row has none above it, and PNG has it filtered against zeros.
    std::vector<std::uint8_t> above(3 * w, 0), rgb(3 * w);
    for (std::size_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(argb) + y * static_cast<std::size_t>(pitch));
        for (std::size_t x = 0; x < w; ++x) {
            rgb[3 * x] = static_cast<std::uint8_t>(row[x] >> 16);
            rgb[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
            rgb[3 * x + 2] = static_cast<std::uint8_t>(row[x]);
        }
        std::uint8_t* out = filtered.data() + y * rowBytes;
        out[0] = kFilterUp;
        // The difference wraps modulo 256: 5 below 10 is stored as 251, and the reader's addition
        // wraps back to 5.
        for (std::size_t i = 0; i < 3 * w; ++i) out[1 + i] = static_cast<std::uint8_t>(rgb[i] - above[i]);
        above.swap(rgb);
    }

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(kFastestLevel));
    if (!compressor) {
        error = "out of memory";
        return false;
    }
    std::vector<std::uint8_t> packed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    // libdeflate returns 0 on failure, which leaves `packed` empty.
    packed.resize(libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), packed.data(), packed.size()));
    if (packed.empty()) {
        error = "could not compress the pixels";
        return false;
    }

    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, header and chunk framing take 8 + 25 + 12 + 12 = 57 bytes, so 64 spares a
    // reallocation.
    file.reserve(packed.size() + 64);
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, deflate, adaptive filters, no interlace
    putChunk(file, "IHDR", header.data(), header.size());
    putChunk(file, "IDAT", packed.data(), packed.size());
    putChunk(file, "IEND", nullptr, 0);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        error = std::strerror(errno);
        if (f) std::remove(path.c_str());  // not a torn file where a picture is expected
    }
    return ok;
}

}  // namespace platform::sdl
