#include "frontend/SettingsCard.h"

#include <algorithm>
#include <cmath>

#include "platform/Push.h"
#include "scenes/Ui.h"

namespace swarm {

namespace {

constexpr float kVolumeStep = 0.1f;
constexpr float kRowStep = 140;
constexpr const char* kPermission = platform::LocalPushService::kPermissionSetting;

bool notificationsOn(const Settings& s) { return s.text(kPermission, "granted") == "granted"; }

std::string percent(float volume) { return std::to_string(static_cast<int>(std::lround(volume * 100))) + "%"; }

void show(const Ref<Label>& label, const std::string& text) {
    if (Label* l = label.get(); l && l->text != text) l->text = text;
}

Ref<Label> captionOf(GameObject& button) { return Ref<Label>(button.child(0)->get<Label>()); }

// A settings row: its name on the left, then either − value + or a toggle.
void rowName(Scene& scene, GameObject& card, float y, const std::string& name) {
    Label& label = ui::text(scene, name + "Name", &card, {-225, y}, {390, 110}, name, 54);
    label.align = Label::Align::Left;
}

Ref<Label> volumeRow(Scene& scene, GameObject& card, float y, const std::string& name, const std::string& id,
                     float (Settings::*get)() const, void (Settings::*set)(float)) {
    rowName(scene, card, y, name);
    Settings& settings = scene.engine().settings();
    auto nudge = [&settings, get, set](float by) {
        return [&settings, get, set, by] { (settings.*set)(std::clamp((settings.*get)() + by, 0.0f, 1.0f)); };
    };
    // Room between the buttons for "100%" at the rows' size.
    ui::textButton(scene, id + "Down", &card, {75, y}, {100, 110}, ui::kButton, "\u2212", nudge(-kVolumeStep));
    ui::textButton(scene, id + "Up", &card, {365, y}, {100, 110}, ui::kButton, "+", nudge(kVolumeStep));
    return Ref<Label>(&ui::text(scene, name + "Value", &card, {220, y}, {180, 110}, "", 56));
}

Ref<Label> toggleRow(Scene& scene, GameObject& card, float y, const std::string& name, const std::string& id,
                     std::function<void()> toggle) {
    rowName(scene, card, y, name);
    return captionOf(ui::textButton(scene, id, &card, {220, y}, {390, 110}, ui::kButton, "", std::move(toggle)));
}

}  // namespace

void SettingsPanel::onFrame() {
    Settings& s = engine().settings();
    show(music, percent(s.musicVolume()));
    show(effects, percent(s.effectsVolume()));
    show(sound, s.muted() ? "Muted" : "On");
    show(vibration, s.vibration() ? "On" : "Off");
    show(shake, s.screenShake() ? "On" : "Off");
    show(notifications, notificationsOn(s) ? "On" : "Off");
}

float buildSettingsRows(Scene& scene, GameObject& card, float top) {
    Settings& settings = scene.engine().settings();
    auto& rows = scene.create("SettingsPanel").add<SettingsPanel>();
    float y = top;
    auto next = [&y] { return std::exchange(y, y - kRowStep); };
    rows.music = volumeRow(scene, card, next(), "Music", "music", &Settings::musicVolume, &Settings::setMusicVolume);
    rows.effects = volumeRow(scene, card, next(), "Effects", "effects", &Settings::effectsVolume,
                             &Settings::setEffectsVolume);
    rows.sound = toggleRow(scene, card, next(), "Sound", "sound", [&settings] { settings.toggleMute(); });
    rows.vibration = toggleRow(scene, card, next(), "Vibration", "vibration",
                               [&settings] { settings.setVibration(!settings.vibration()); });
    rows.shake = toggleRow(scene, card, next(), "Shake", "shake",
                           [&settings] { settings.setScreenShake(!settings.screenShake()); });
    // The player's answer to the notification service's question, which it keeps in the settings.
    rows.notifications = toggleRow(scene, card, next(), "Notifications", "notifications", [&settings] {
        settings.setText(kPermission, notificationsOn(settings) ? "denied" : "granted");
    });
    return y;
}

}  // namespace swarm
