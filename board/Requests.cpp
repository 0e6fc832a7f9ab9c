#include "board/Requests.h"

#include <charconv>
#include <chrono>

#include "app/Replay.h"
#include "app/Verify.h"
#include "board/Gzip.h"
#include "platform/Json.h"

namespace swarm::board {

namespace {
bool lowerHex(std::string_view text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool nameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_' || c == '.';
}

// Whether the first line of `text` starts a recording of this game.
bool startsARecording(std::string_view text) {
    const std::string_view first = text.substr(0, text.find('\n'));
    if (!platform::nestsNoDeeperThan(first, kDeepestReplayLine)) return false;
    const Json line = Json::parse(first, nullptr, false);
    return line.is_object() && line.contains("replay") && line["replay"] == "spider-swarm";
}

ApiError error(int status, const char* code, std::string message) { return {status, code, std::move(message)}; }
}  // namespace

bool validName(std::string_view name) {
    if (name.size() < kShortestName || name.size() > kLongestName) return false;
    if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string_view::npos) return false;
    for (char c : name)
        if (!nameCharacter(c)) return false;
    return true;
}

bool validDeviceKey(std::string_view key) { return lowerHex(key, kDeviceKeyLength); }
bool validGameId(std::string_view id) { return lowerHex(id, kGameIdLength); }

bool validDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    int y = 0;
    unsigned m = 0, d = 0;
    auto read = [&](std::size_t at, std::size_t length, auto& out) {
        const char* begin = date.data() + at;
        const auto [end, ec] = std::from_chars(begin, begin + length, out);
        return ec == std::errc() && end == begin + length;
    };
    if (!read(0, 4, y) || !read(5, 2, m) || !read(8, 2, d)) return false;
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}.ok();
}

std::variant<Submission, ApiError> readSubmission(const SubmissionRequest& request) {
    if (request.contentEncoding && *request.contentEncoding != "identity")
        return error(415, "content-encoding", "send the gzip file as the body itself, with no Content-Encoding");
    const std::string_view type = request.contentType.substr(0, request.contentType.find(';'));
    if (type != "application/gzip")
        return error(415, "not-gzip", "a game is sent as its recording compressed, Content-Type: application/gzip");
    if (!request.name || !validName(*request.name))
        return error(400, "bad-name",
                     "X-Player-Name must be 3 to 16 letters, digits, spaces, '-', '_' or '.', with no space at "
                     "either end and no two together");
    if (!request.deviceKey || !validDeviceKey(*request.deviceKey))
        return error(400, "bad-device-key", "X-Device-Key must be 32 lower-case hexadecimal digits");
    if (request.body.size() > kMostBody)
        return error(413, "too-large", "a recording is at most 256 KB compressed");
    InflateProblem problem{};
    const std::optional<std::string> text = inflateGzip(request.body, kLongestRecording, problem);
    if (!text) {
        switch (problem) {
            case InflateProblem::NotGzip: return error(415, "not-gzip", "the body is not a gzip file");
            case InflateProblem::TooLarge: return error(413, "too-large", "the recording inflates to more than 8 MB");
            case InflateProblem::Damaged: return error(400, "damaged-gzip", "the gzip file is damaged or cut short");
        }
    }
    if (!startsARecording(*text)) return error(422, "not-a-recording", "the gzip file holds no spider-swarm recording");
    return Submission{std::string(*request.name), std::string(*request.deviceKey)};
}

std::variant<BoardQuery, ApiError> readBoardQuery(std::optional<std::string_view> daily, bool all,
                                                  std::optional<std::string_view> limit) {
    BoardQuery query;
    if (daily.has_value() == all) return error(400, "bad-query", "ask for ?daily=YYYY-MM-DD or ?all");
    if (daily && !validDate(*daily)) return error(400, "bad-date", "daily takes a date as YYYY-MM-DD");
    query.board = daily ? std::string(*daily) : "all";
    if (limit) {
        const auto [end, ec] = std::from_chars(limit->data(), limit->data() + limit->size(), query.limit);
        if (ec != std::errc() || end != limit->data() + limit->size() || query.limit < 1 || query.limit > kLongestBoard)
            return error(400, "bad-limit", "limit takes a number from 1 to 100");
    }
    return query;
}

}  // namespace swarm::board
