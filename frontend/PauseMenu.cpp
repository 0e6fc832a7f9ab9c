#include "frontend/PauseMenu.h"

namespace swarm {

void PauseMenu::onCreate() {
    // The flag outlives scenes: a scene entered while it is still set starts running.
    if (Pause::GameIsPaused) pauseGame();
}

void PauseMenu::onFrame() {
    if (exit && exit->activeSelf() && !Pause::GameIsPaused) pauseGame();
}

void PauseMenu::pauseGame() {
    Image* picture = button ? button->object().get<Image>() : nullptr;
    if (Pause::GameIsPaused) {
        engine().time().timeScale = 1;
        Pause::GameIsPaused = false;
        if (picture) picture->sprite = pauseImage;
    } else {
        engine().time().timeScale = 0;
        Pause::GameIsPaused = true;
        if (picture) picture->sprite = playImage;
    }
}

void PauseMenu::pressPauseButton() {
    if (offer && offer->activeSelf()) return;
    pauseGame();
}

void PauseMenu::askToLeave() {
    // Asked again while it shows, it would forget the game it interrupted.
    if (!exit || exit->activeSelf()) return;
    resumeOnStay_ = !Pause::GameIsPaused;
    exit->setActive(true);
    // Held at once, so nothing more happens in the game while the question shows.
    if (!Pause::GameIsPaused) pauseGame();
}

void PauseMenu::stay() {
    if (exit) exit->setActive(false);
    if (resumeOnStay_ && Pause::GameIsPaused) pauseGame();
    resumeOnStay_ = false;
}

void PauseOverlay::onFrame() {
    const PauseMenu* menu = pause.get();
    const bool asking = menu && menu->exit && menu->exit->activeSelf();
    const bool shown = Pause::GameIsPaused && time().timeScale == 0 && !asking;
    if (panel && panel->activeSelf() != shown) panel->setActive(shown);
}

}  // namespace swarm
