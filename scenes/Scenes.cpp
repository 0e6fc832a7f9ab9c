#include "scenes/Scenes.h"

#include "scenes/EndScreen.h"

namespace swarm {

void registerScenes(Engine& engine) {
    engine.addScene("game", buildGameScene);
    engine.addScene("highscores", buildHighScoreScene);
}

}  // namespace swarm
