#include "frontend/PausePanel.h"

#include <algorithm>

#include "frontend/PauseMenu.h"
#include "scenes/SceneNames.h"
#include "scenes/Ui.h"

namespace swarm {

namespace {

constexpr float kVolumeStep = 0.1f;

Ref<Label> captionOf(GameObject& button) { return Ref<Label>(button.child(0)->get<Label>()); }

// A settings row: its name on the left, then either - value + or a toggle.
void rowName(Scene& scene, GameObject& card, float y, const std::string& name) {
    Label& label = ui::text(scene, name + "Name", &card, {-220, y}, {380, 110}, name, 60);
    label.align = Label::Align::Left;
}

Ref<Label> volumeRow(Scene& scene, GameObject& card, float y, const std::string& name, const std::string& id,
                     float (Settings::*get)() const, void (Settings::*set)(float)) {
    rowName(scene, card, y, name);
    Settings& settings = scene.engine().settings();
    auto nudge = [&settings, get, set](float by) {
        return [&settings, get, set, by] { (settings.*set)(std::clamp((settings.*get)() + by, 0.0f, 1.0f)); };
    };
    ui::textButton(scene, id + "Down", &card, {90, y}, {110, 110}, ui::kButton, "-", nudge(-kVolumeStep));
    ui::textButton(scene, id + "Up", &card, {350, y}, {110, 110}, ui::kButton, "+", nudge(kVolumeStep));
    return Ref<Label>(&ui::text(scene, name + "Value", &card, {220, y}, {150, 110}, "", 56));
}

Ref<Label> toggleRow(Scene& scene, GameObject& card, float y, const std::string& name, const std::string& id,
                     std::function<void()> toggle) {
    rowName(scene, card, y, name);
    return captionOf(ui::textButton(scene, id, &card, {220, y}, {370, 110}, ui::kButton, "", std::move(toggle)));
}

GameObject& buildLeaveQuestion(Scene& scene) {
    GameObject& exit = ui::fullScreenPanel(scene, "LeavePanel", ui::kDimmer);
    GameObject& card = ui::widget(scene, "LeaveCard", &exit, ui::kCentre, {0, 0}, {860, 520});
    card.add<Image>().color = ui::kCard;
    ui::text(scene, "LeaveText", &card, {0, 120}, {800, 140}, "Leave this game?", 72);
    ui::textButton(scene, "leaveYes", &card, {-190, -110}, {320, 130}, ui::kButton, "Leave",
                   ui::loadScene(scene, kHighScoreScene));
    ui::textButton(scene, "leaveNo", &card, {190, -110}, {320, 130}, ui::kGreen, "Stay",
                   [&exit] { exit.setActive(false); });
    exit.setActive(false);
    return exit;
}

}  // namespace

GameObject& buildPausePanel(Scene& scene) {
    Settings& settings = scene.engine().settings();
    GameObject& pauseButton = ui::iconButton(scene, "pause", nullptr, ui::kTopRight, {-40, -40}, 120,
                                             "sprites/ui_pause.svg", {});

    GameObject& panel = ui::fullScreenPanel(scene, "PausePanel", ui::kDimmer);
    GameObject& card = ui::widget(scene, "PauseCard", &panel, ui::kCentre, {0, 0}, {920, 1180});
    card.add<Image>().color = ui::kCard;
    ui::text(scene, "PausedTitle", &card, {0, 470}, {800, 140}, "Paused", 104).color = ui::kGold;

    auto& rows = scene.create("SettingsPanel").add<SettingsPanel>();
    rows.music = volumeRow(scene, card, 290, "Music", "music", &Settings::musicVolume, &Settings::setMusicVolume);
    rows.effects = volumeRow(scene, card, 150, "Effects", "effects", &Settings::effectsVolume,
                             &Settings::setEffectsVolume);
    rows.sound = toggleRow(scene, card, 10, "Sound", "sound", [&settings] { settings.toggleMute(); });
    rows.vibration = toggleRow(scene, card, -130, "Vibration", "vibration",
                               [&settings] { settings.setVibration(!settings.vibration()); });

    auto& menu = scene.create("PauseMenu").add<PauseMenu>();
    menu.playImage = "sprites/ui_play.svg";
    menu.pauseImage = "sprites/ui_pause.svg";
    menu.button = Ref<Button>(pauseButton.get<Button>());
    pauseButton.get<Button>()->onClick = [&menu] { menu.pauseGame(); };
    ui::textButton(scene, "resume", &card, {0, -320}, {560, 140}, ui::kGreen, "Resume", [&menu] { menu.pauseGame(); });
    ui::textButton(scene, "leave", &card, {0, -480}, {560, 120}, ui::kButton, "Leave game", [&menu] {
        if (menu.exit) menu.exit->setActive(true);
    });
    panel.setActive(false);
    // Made last, so the question is drawn over the pause panel.
    menu.exit = &buildLeaveQuestion(scene);
    scene.create("PauseOverlay").add<PauseOverlay>().panel = &panel;
    return pauseButton;
}

}  // namespace swarm
