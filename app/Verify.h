#pragma once
// Whether a recording shows a game that happened: what the world board asks of every game
// before it lists it, and what a shared game is asked before it is called verified.
//
// A recording verifies when it reads as a replay (app/Replay.h) and holds one game as a fresh
// game plays it:
//   - it starts in the game scene, and loads no other scene and no second game;
//   - its shared statics start where a fresh game has them (a tuning value restored from the
//     start line, such as a higher spider limit, is another game's rules), and its preferences
//     hold only what the game itself keeps there (whether the first-play hints were shown, the
//     device's table of best scores), neither of which changes how play goes;
//   - every frame steps from kShortestStep to kLongestStep seconds (app/Options.h), and there
//     are at most kLongestVerifiedGame frames;
//   - its inputs are ones fingers make: on the display (or just past its edge), at most
//     kMostFingersDown fingers down at once, at most kMostInputsPerFrame inputs before one frame, screens of real sizes;
//   - it replays with no mismatch to the state its end line names, the game ended (won or lost),
//     and its summary claims what the replay produced.
// The verdict's score is the one the game showed at the end and entered into its own table (a
// won game's score counter is back at 0 by then).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/Replay.h"
#include "platform/Json.h"

namespace swarm {

// A recording is a text of JSON lines; an eleven-minute game takes about 800 KB.
inline constexpr std::size_t kLongestRecording = 8 * 1024 * 1024;
// An hour at 100 frames a second; a won game at 60 takes about 41,000.
inline constexpr std::uint64_t kLongestVerifiedGame = 360'000;
inline constexpr int kMostFingersDown = 10;
inline constexpr int kMostInputsPerFrame = 40;
// The largest screen side the command line accepts, in pixels.
inline constexpr float kLargestScreen = 8192;
// How far past the display's edge a finger may be, as a share of the screen's shorter side: a
// pointer held down and dragged out of a window goes on reporting, and a tap at the very edge
// lands a little beyond it.
inline constexpr float kPastTheEdge = 0.1f;

// Why a recording is not verified. Their names are what the board's replies say.
enum class Refusal {
    Unreadable,       // not a replay, damaged or cut short
    TooLarge,         // more text or more frames than any game makes
    NotOneGame,       // not from the start of a game, or more than one game
    ChangedRules,     // statics or preferences a fresh game does not start with
    StepNotAllowed,   // a frame step outside what the game allows
    ImpossibleInput,  // an input no finger makes
    Diverged,         // the replay went another way than recorded
    WrongClaim,       // the summary claims another game than the replay made
    Unfinished,       // the game had not ended when the recording did
};
const char* toString(Refusal refusal);
std::optional<Refusal> refusalNamed(std::string_view name);

struct Verdict {
    std::optional<Refusal> refusal;  // none: verified
    std::string detail;              // what was wrong, for people
    bool verified() const { return !refusal; }

    // The game as it replayed, when it verified.
    std::int32_t score = 0;
    std::string result;  // "won" or "lost"
    std::uint64_t frames = 0;
    double seconds = 0;
    int kills = 0;
    std::uint64_t seed = 0;
    std::uint64_t endHash = 0;
    // The version of the rules and the daily game's date, where the recording names them; until
    // recordings carry them both stay empty.
    std::optional<std::string> rulesVersion;
    std::optional<std::string> daily;
};

Json toJson(const Verdict& verdict);
// Nothing when `json` is not a verdict as toJson writes it.
std::optional<Verdict> verdictFromJson(const Json& json);

// The checks that need no replay. The replay read, or nothing with `refused` saying why.
std::optional<Replay> checkRecording(std::string_view text, Verdict& refused);
// Every check, the replay last. It plays the game in this process, through the shared statics,
// so one process verifies one recording at a time. Throws std::runtime_error when the replay
// cannot be set up here (no scratch folder for its preferences): no fault of the recording's.
Verdict verifyRecording(std::string_view text);

}  // namespace swarm
