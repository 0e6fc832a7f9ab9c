#pragma once

namespace swarm {

// Where a freshly split spider dashes on one axis. `tapOnPositiveSide` says the tap was above
// (or right of) the spider's centre; `from` is the spider's coordinate and `to` the drawn
// target's. A target already on the far side of the tap is kept; otherwise it is folded so the
// spider runs away from the finger. The fold is the game's own and not a mirror: it may send
// the spider past the walking area.
float escapeCoordinate(bool tapOnPositiveSide, float from, float to);

}  // namespace swarm
