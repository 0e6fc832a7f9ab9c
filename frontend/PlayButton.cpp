#include "frontend/PlayButton.h"

#include "scenes/Ui.h"

namespace swarm {

void PlayButtonLock::onCreate() {
    if (Button* button = but.get()) button->interactable = false;
    startRoutine(timer());
}

Routine PlayButtonLock::timer() {
    co_await Wait{kLockSeconds};
    if (Button* button = but.get()) button->interactable = true;
    // Routines run after the frame hooks: the indicator goes with the lock, not a frame later.
    if (loader) loader->setActive(false);
}

void PlayButtonLock::onFrame() {
    if (!loader) return;
    if (locked()) loader->setActive(true);
    else if (loader->activeSelf()) loader->setActive(false);
}

// ---- In the menu ----

void lockWhileLoading(Scene& scene, GameObject& button) {
    const Vec2 size = button.get<RectTransform>()->size;
    GameObject& loader = ui::widget(scene, "loader", &button, ui::kCentre, {0, 0}, size * 1.25f);
    loader.add<Image>().sprite = "sprites/loader.svg";
    auto& spin = loader.add<AnimationPlayer>();
    spin.addClip(ui::clip("spin", 1, true, {{"", AnimatedProperty::Rotation, {{0, 0}, {1, -360}}}}));
    spin.setDefaultClip("spin");
    spin.playDefaultOnEnable = true;
    spin.playDefaultOnCreate = true;
    loader.setActive(false);
    auto& lock = scene.create("playbutton").add<PlayButtonLock>();
    lock.but = Ref<Button>(button.get<Button>());
    lock.loader = &loader;
}

}  // namespace swarm
