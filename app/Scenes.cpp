#include "app/Scenes.h"

#include "frontend/BoardScreen.h"
#include "frontend/HighScoreScreen.h"
#include "frontend/MenuScene.h"
#include "frontend/Navigation.h"
#include "frontend/SplashFade.h"
#include "frontend/WatchScreen.h"
#include "game/GameScene.h"
#include "scenes/SceneNames.h"

namespace swarm {

namespace {
// Every scene starts afresh, whatever the one before left behind.
Engine::SceneBuilder afresh(void (*build)(Scene&)) {
    return [build](Scene& scene) {
        startSceneAfresh(scene.engine());
        build(scene);
    };
}
}  // namespace

void registerScenes(Engine& engine) {
    // The menu and the game find each other by their places: the game comes right after the menu.
    engine.addScene(kSplashScene, afresh([](Scene& scene) { buildSplashScene(scene, kMenuScene); }));
    engine.addScene(kMenuScene, afresh(buildMenuScene));
    engine.addScene(kGameScene, afresh(buildGameScene));
    engine.addScene(kHighScoreScene, afresh([](Scene& scene) { buildHighScoreScene(scene, kGameScene); }));
    engine.addScene(kWatchScene, afresh([](Scene& scene) { buildWatchScene(scene, kHighScoreScene); }));
    engine.addScene(kBoardScene, afresh(buildBoardScene));
}

}  // namespace swarm
