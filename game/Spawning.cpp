// Spawning: new spiders at a pace that quickens with the score, and the end-of-game decision
// when the field is over its limit.
#include <array>

#include "game/Starter.h"

namespace swarm {

namespace {

struct SpawnPeriod {
    float scoreAbove;
    float seconds;
};

// Spawns come faster as the score grows; the first row whose score is passed applies.
constexpr std::array<SpawnPeriod, 9> kSpawnPeriods{{
    {7000, 0.54f}, {2000, 0.7f}, {1000, 0.8f}, {700, 0.9f}, {500, 1.0f},
    {300, 1.5f},   {200, 2.0f},  {100, 2.5f},  {50, 3.0f},
}};
constexpr float kSlowestSpawnPeriod = 4.0f;

}  // namespace

float Starter::spawnThreshold() const {
    // The table only rules every third frame; the rest of the time `interval` does.
    if (gameFrame() % 3 != 0) return interval;
    // A short interval must not flood a field that is already in danger.
    if (interval < 2 && Round::spiderCounter > Round::gameoverLimit - remainingSpidersCount) return 2;
    for (const SpawnPeriod& row : kSpawnPeriods)
        if (Round::score > row.scoreAbove) return row.seconds;
    return kSlowestSpawnPeriod;
}

void Starter::runSpawnTimer() {
    const float threshold = spawnThreshold();
    timeCounter += time().deltaTime;
    if (timeCounter < threshold) return;
    timeCounter = 0;
    if (Round::spiderCounter <= Round::gameoverLimit) {
        if (Round::score > 100) startRoutine(generateSpiders(Round::spiderCounter > 11 ? 2 : 4));
        else GenerateSpider();
    } else {
        end.decideEndOfGame();
    }
    Sleep();
}

Routine Starter::generateSpiders(std::int32_t count) {
    while (count > 0) {
        GenerateSpider();
        co_await Wait{0.7};
        --count;
    }
}

bool Starter::GenerateSpider() {
    if (spider) scene().instantiate(*spider);
    return true;
}

}  // namespace swarm
