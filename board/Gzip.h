#pragma once
// Recordings travel gzip-compressed: one gzip member, inflated within a bound set beforehand,
// so a small body that inflates to gigabytes costs nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace swarm::board {

enum class InflateProblem { NotGzip, TooLarge, Damaged };

// The text inside `gzip`, or nothing with `problem` saying why: not gzip at all, more than
// `most` bytes inflated, or damaged (a bad checksum, a cut, anything after its one member).
std::optional<std::string> inflateGzip(std::string_view gzip, std::size_t most, InflateProblem& problem);
std::string deflateGzip(std::string_view text);

}  // namespace swarm::board
