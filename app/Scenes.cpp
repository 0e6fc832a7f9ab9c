#include "app/Scenes.h"

#include "frontend/HighScoreScreen.h"
#include "game/GameScene.h"
#include "scenes/SceneNames.h"

namespace swarm {

void registerScenes(Engine& engine) {
    engine.addScene(kGameScene, buildGameScene);
    engine.addScene(kHighScoreScene, [](Scene& scene) { buildHighScoreScene(scene, kGameScene); });
}

}  // namespace swarm
