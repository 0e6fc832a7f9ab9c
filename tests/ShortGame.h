#pragma once
// A whole game in a few seconds, recorded: a careless player taps awake spiders, which splits
// them, until the field passes its limit. It ends lost, with kills, and every tap matters.
#include <filesystem>
#include <string>

#include "app/GameRun.h"
#include "spiders/Spider.h"
#include "tests/BotGame.h"

namespace swarm::test {

// Records the game into `file`, for at most `frames` frames, and returns its summary.
inline Json recordShortGame(std::uint64_t seed, const std::filesystem::path& file, int frames = 60 * 60) {
    constexpr float kStep = 1.0f / 60.0f;
    constexpr int kTapEvery = 9, kTapFrames = 3;
    const std::filesystem::path prefs = freshPrefsDir();
    Json summary;
    {
        GameRun run(freshSession(seed, prefs));
        std::string error;
        if (!run.record(file, "game", kStep, error)) return summary;
        Engine& engine = run.engine();
        int finger = 0;
        bool held = false;
        Vec2 at;
        for (int frame = 1; frame <= frames && run.session().result() == "running"; ++frame) {
            if (frame % kTapEvery == kTapFrames && held) {
                engine.input().fingerUp(finger, at);
                held = false;
            }
            const Vec2 screen = engine.device().screenSize();
            if (frame % kTapEvery == 0)
                for (GameObject* o : engine.scene().findWithTag("spider")) {
                    const Spider* spider = o->get<Spider>();
                    const Vec2 p = engine.scene().mainCamera()->worldToScreen(o->position(), screen);
                    // The buttons over the field (pause, the power meter) are left alone.
                    if (!spider || spider->IsDestroy || p.x < 0 || p.x > screen.x || p.y < 0.2f * screen.y || p.y > 0.85f * screen.y)
                        continue;
                    // Every fourth tap goes to a sleeper, which kills it.
                    if (spider->isSleep != (frame % (4 * kTapEvery) == 0)) continue;
                    at = p;
                    engine.input().fingerDown(++finger, at);
                    held = true;
                    break;
                }
            run.frame(kStep);
        }
        run.finish(error);
        summary = run.session().summary();
    }
    std::filesystem::remove_all(prefs);
    return summary;
}

}  // namespace swarm::test
