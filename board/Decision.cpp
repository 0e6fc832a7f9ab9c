#include "board/Decision.h"

#include <chrono>
#include <cstdio>

#include "board/Requests.h"

namespace swarm::board {

namespace {
// What a reason says, kept as the board's own words: printable ASCII, and not long.
constexpr std::size_t kLongestDetail = 200;

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kLongestDetail)) out += c >= 0x20 && c < 0x7f ? c : '?';
    return out;
}

std::chrono::sys_days dayOf(std::string_view date) {
    const int y = std::stoi(std::string(date.substr(0, 4)));
    const unsigned m = static_cast<unsigned>(std::stoi(std::string(date.substr(5, 2))));
    const unsigned d = static_cast<unsigned>(std::stoi(std::string(date.substr(8, 2))));
    return std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}};
}
}  // namespace

Decision Decision::verified(const Verdict& game) {
    Decision d;
    d.game = game;
    return d;
}

Decision Decision::rejected(std::string reason, std::string_view detail) {
    Decision d;
    d.reason = std::move(reason);
    d.detail = printable(detail);
    return d;
}

bool dailyAccepted(std::string_view daily, std::int64_t submittedAt) {
    if (!validDate(daily)) return false;
    const auto start = std::chrono::duration_cast<std::chrono::seconds>(dayOf(daily).time_since_epoch()).count();
    constexpr std::int64_t kDay = 24 * 3600;
    return submittedAt >= start && submittedAt < start + kDay + kDailyGraceSeconds;
}

std::string dateOf(std::int64_t unixSeconds) {
    const auto day = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{std::chrono::seconds{unixSeconds}});
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

Decision decide(const Verdict& verdict, std::int64_t submittedAt) {
    if (!verdict.verified()) return Decision::rejected(toString(*verdict.refusal), verdict.detail);
    if (verdict.daily && !dailyAccepted(*verdict.daily, submittedAt))
        return Decision::rejected(kWrongDate, "a daily game counts only on its own day, and this one was sent on " +
                                                  dateOf(submittedAt));
    return Decision::verified(verdict);
}

}  // namespace swarm::board
