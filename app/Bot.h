#pragma once
// A computer player that plays as a fair person would: it goes by what the screen shows (a
// spider's picture and place, the charge bar, the blade, the bubble, the revive offer, the
// buttons between games and the adverts' cards), reacts late, aims a little off and makes one
// gesture at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "scenes/Engine.h"

namespace swarm {

class Session;
class Starter;

class Bot {
public:
    // The bot draws from a generator of its own, seeded from the run's seed: the game's
    // generator sees the same draws with or without the bot.
    explicit Bot(std::uint64_t runSeed);

    // Looks at the screen as the last frame left it and moves its finger for the next frame.
    void beforeFrame(Session& session);

    int gestures() const { return gestures_; }

private:
    struct SeenSpider {
        std::uint64_t serial;
        Vec2 position;  // world
        bool asleep;    // shows closed eyes or the smoke's stun
        bool radiating; // glows: old or about to be, and so proof against the blade
        bool coveredByButton;  // looked at for sleepers only
    };
    // What the screen shows after the last frame.
    struct Sight {
        double now = 0;
        std::vector<SeenSpider> spiders;
        std::optional<Vec2> bubble;
        std::optional<Vec2> blade;
        // The button the bot means to press next (the revive offer's, the advert's close, the way
        // into a game) at its screen point, when it can be pressed.
        std::string button;
        std::optional<Vec2> buttonAt;
        bool chargeFull = false;
        bool gameOver = false;
    };
    enum class Gesture { None, Tap, Rest, Drag };
    enum class Aim { Spider, Bubble, Button };
    struct Plan {
        Gesture gesture = Gesture::None;
        Aim aim = Aim::Spider;
        std::uint64_t target = 0;
        std::string button;  // the id of the button aimed at
        Vec2 point;  // world, or screen for a button
        double downAt = 0;
        double upAt = 0;
        double liftAt = 0;
        double retargetAt = 0;
        bool down = false;
        int finger = 0;
    };

    Sight look(Session& session, Starter* starter);
    void lookForButton(Engine& engine, const Starter* starter, Sight& sight);
    void noticeChanges(const Sight& sight);
    void carryOn(Engine& engine, const Sight& sight);
    void choose(Engine& engine, const Sight& sight);

    void planTap(const Sight& sight, Aim aim, std::uint64_t target, Vec2 point, float spread);
    bool tapStillWanted(const Sight& sight) const;
    void drag(Engine& engine, const Sight& sight);
    std::optional<Vec2> clearGround(Engine& engine, const Sight& sight, Vec2 near, float reach);
    const SeenSpider* nearestAsleep(const Sight& sight) const;
    bool reactedTo(const std::optional<double>& since, double now) const;

    bool aimsOnScreen() const;
    void press(Engine& engine, Vec2 point);
    void moveTo(Engine& engine, Vec2 world);
    void lift(Engine& engine, double now);
    Vec2 toScreen(Engine& engine, Vec2 world) const;
    bool onScreen(Engine& engine, Vec2 world) const;
    bool underButton(Engine& engine, Vec2 screen) const;

    float gaussian();
    double movementTime(Vec2 from, Vec2 to) const;

    Random random_;
    Plan plan_;
    Vec2 finger_{0, 0};  // where the hand is, in world units
    double readyAt_ = 0;
    float reaction_ = 0.3f;
    double restRetryAt_ = 0;
    int nextFinger_ = 1;
    int gestures_ = 0;
    std::unordered_map<std::uint64_t, double> asleepSince_;
    std::optional<double> bubbleSince_, bladeSince_, fullSince_, buttonSince_, gameOverSince_;
    std::string lastButton_;
    std::optional<Vec2> lastBubble_;
    Vec2 bubbleVelocity_{0, 0};
    double lastLook_ = 0;
};

}  // namespace swarm
