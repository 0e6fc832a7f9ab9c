#pragma once
// The scene where a game is watched: a game the device kept (a row of the five best, a daily best)
// or one passed on in a file. The app plays it back in an engine of its own under this scene's
// controls (app/Theatre.h): this scene says what is wanted, shows how the check goes, and carries
// the player's pause, speed, skip and way back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/DailyGame.h"
#include "scenes/Engine.h"

namespace swarm {

class WatchScreen : public BehaviourOf<WatchScreen> {
public:
    // What the scene's launch text asks to see.
    struct Wanted {
        enum class Kind { Row, Day, Opened, Board };
        Kind kind = Kind::Row;
        std::size_t row = 0;  // from 0
        Date day;
        std::string boardId;  // of a game on the world board
    };
    static std::string launchRow(std::size_t row);
    static std::string launchDay(const Date& day);
    static std::string launchOpened();
    static std::string launchBoard(const std::string& id);
    static std::optional<Wanted> wanted(std::string_view launch);

    ObjectRef card, title, message, watchButton;  // the card over the backdrop while nothing plays
    ObjectRef controls, progress, pauseButton, shareButton;  // the bar over the game being played
    ObjectRef sharedNote;
    Ref<Slider> progressBar;
    ObjectRef speedButtons[3];                    // 1x, 2x, 4x

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("card", s.card); v("title", s.title); v("message", s.message); v("watchButton", s.watchButton);
        v("controls", s.controls); v("progress", s.progress); v("pauseButton", s.pauseButton);
        v("progressBar", s.progressBar);
    }

    void onCreate() override;

    // The player's wishes, which the app reads once a frame.
    bool paused() const { return paused_; }
    int speed() const { return speed_; }
    bool skipAsked() const { return skip_; }
    bool watchAsked() const { return watch_; }
    bool shareAsked() const { return share_; }
    // Bound to the buttons.
    void togglePause();
    void setSpeed(int speed);
    void skipToEnd() {
        skip_ = true;
        if (paused_) togglePause();
    }
    void watch() { watch_ = true; }
    void share() { share_ = true; }
    // Back to the scene the watch leads back to (the best scores).
    void leave();
    // What became of a share, said under the bar; clears the wish.
    void showShared(const std::string& what);
    std::string backTo;

    // What the app has to say.
    void showFetching();
    void showChecking(float share);
    // A game passed on that replayed to the end it claims: what it was.
    void showVerified(std::int32_t score, bool won, double seconds, int kills, const std::optional<std::string>& daily);
    void showRefused(const std::string& heading, const std::string& why);
    // While the game plays: the card gives way to the bar, which shows `seconds` of `length`,
    // with a share button where the game can be passed on.
    void showPlaying(double seconds, double length, bool shareable);

private:
    void showCard(const std::string& heading, const std::string& lines, bool watchable);
    void showSpeed();

    bool paused_ = false, skip_ = false, watch_ = false, share_ = false;
    int speed_ = 1;
};

// The scene: the launch text (WatchScreen::launchRow and the others) says what to watch; the way
// back leads to `backTo`, or to the world board for a game of its.
void buildWatchScene(Scene& scene, const std::string& backTo);

}  // namespace swarm
