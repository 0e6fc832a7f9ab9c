#include "frontend/Navigation.h"

#include "frontend/PauseMenu.h"
#include "services/GameMobileAdsInitializer.h"

namespace swarm {

void MainMenu::onFrame() {
    if (!GameMobileAdsInitializer::adPlayed) return;
    PlayGame();
    GameMobileAdsInitializer::adPlayed = false;
}

void MainMenu::playClick() {
    if (AudioSource* source = audioSource.get()) source->playOneShot(click);
}

void MainMenu::PlayGame() {
    playClick();
    engine().loadScene(engine().activeSceneIndex() + 1);
}

void MainMenu::PlayAgainGame() {
    playClick();
    engine().loadScene(engine().activeSceneIndex());
}

void MainMenu::MainMenuGame() {
    playClick();
    engine().loadScene(engine().activeSceneIndex() - 1);
}

void MainMenu::GoTo(const std::string& scene) {
    playClick();
    engine().loadScene(scene);
}

void gotohome::goHome() { engine().loadScene(engine().activeSceneIndex() - 1); }

void startSceneAfresh(Engine& engine) {
    engine.time().timeScale = 1;
    engine.audio().setPaused(false);
    Pause::GameIsPaused = false;
    GameMobileAdsInitializer::adPlayed = false;
}

MainMenu& addNavigation(Scene& scene) {
    GameObject& holder = scene.create("MainMenu");
    auto& menu = holder.add<MainMenu>();
    menu.click = {"click"};
    menu.audioSource = &holder.add<AudioSource>();
    return menu;
}

}  // namespace swarm
