#include "frontend/PauseMenu.h"

#include <cmath>

namespace swarm {

void PauseMenu::onCreate() {
    // The flag outlives scenes: a scene entered while it is still set starts running.
    if (GameIsPaused) pauseGame();
}

void PauseMenu::onFrame() {
    if (exit && exit->activeSelf() && !GameIsPaused) pauseGame();
}

void PauseMenu::pauseGame() {
    Image* picture = button ? button->object().get<Image>() : nullptr;
    if (GameIsPaused) {
        engine().time().timeScale = 1;
        GameIsPaused = false;
        if (picture) picture->sprite = pauseImage;
    } else {
        engine().time().timeScale = 0;
        GameIsPaused = true;
        if (picture) picture->sprite = playImage;
    }
}

void PauseOverlay::onFrame() {
    const bool shown = PauseMenu::GameIsPaused && time().timeScale == 0;
    if (panel && panel->activeSelf() != shown) panel->setActive(shown);
}

namespace {
std::string percent(float volume) { return std::to_string(static_cast<int>(std::lround(volume * 100))) + "%"; }
void show(const Ref<Label>& label, const std::string& text) {
    if (Label* l = label.get(); l && l->text != text) l->text = text;
}
}  // namespace

void SettingsPanel::onFrame() {
    Settings& s = engine().settings();
    show(music, percent(s.musicVolume()));
    show(effects, percent(s.effectsVolume()));
    show(sound, s.muted() ? "Muted" : "On");
    show(vibration, s.vibration() ? "On" : "Off");
}

}  // namespace swarm
