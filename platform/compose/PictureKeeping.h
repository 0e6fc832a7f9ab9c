#pragma once
// How long the pictures rasterised for the world are kept, the same in every back end. Rasters
// stay, also across scenes, while all of them take less than kKeptRasterBytes; beyond it those
// unused longest go first, once they have rested a while. A dissolve's steps go a few seconds
// after they were last drawn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace platform::compose {

struct PictureKeeping {
    static constexpr std::size_t kKeptRasterBytes = std::size_t{48} << 20;
    static constexpr std::uint64_t kRestFrames = 600;
    static constexpr std::uint64_t kKeepBurnFrames = 120;

    // Whether frame `frame` decides what goes: once a second.
    static bool due(std::uint64_t frame) { return frame % 60 == 0; }

    // Over `maps`, every picture's rasters by scale bucket (each with `lastUsed` and `bytes`),
    // frees what goes at `frame`, calling `release(raster)` before it is erased. Returns how many went.
    template <class RasterMap, class Release>
    static std::uint64_t freeRasters(const std::vector<RasterMap*>& maps, std::uint64_t frame, Release&& release) {
        struct Resting {
            std::uint64_t lastUsed;
            RasterMap* rasters;
            typename RasterMap::key_type bucket;
        };
        std::vector<Resting> resting;
        std::size_t bytes = 0;
        for (RasterMap* rasters : maps)
            for (auto& [bucket, raster] : *rasters) {
                bytes += raster.bytes;
                if (frame - raster.lastUsed > kRestFrames) resting.push_back({raster.lastUsed, rasters, bucket});
            }
        std::sort(resting.begin(), resting.end(), [](const Resting& a, const Resting& b) { return a.lastUsed < b.lastUsed; });
        std::uint64_t freed = 0;
        for (std::size_t i = 0; i < resting.size() && bytes > kKeptRasterBytes; ++i, ++freed) {
            auto it = resting[i].rasters->find(resting[i].bucket);
            bytes -= it->second.bytes;
            release(it->second);
            resting[i].rasters->erase(it);
        }
        return freed;
    }

    // Frees the dissolves of `burns` not drawn for a while; `lastUsed(burn)` says when one was.
    template <class BurnMap, class LastUsed>
    static std::uint64_t freeBurns(BurnMap& burns, std::uint64_t frame, LastUsed&& lastUsed) {
        return std::erase_if(burns, [&](const auto& entry) { return frame - lastUsed(entry.second) > kKeepBurnFrames; });
    }
};

}  // namespace platform::compose
