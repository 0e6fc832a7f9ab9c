#include "platform/Settings.h"

#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "platform/Device.h"

namespace platform {

namespace {
int percent(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100)); }
}

Settings::Settings(const std::filesystem::path& dir, Audio& audio, Device& device)
    : store_(dir, "settings.json"), audio_(audio), device_(device) {
    apply();
}

float Settings::musicVolume() const { return static_cast<float>(store_.getInt("musicVolume", 70)) / 100.0f; }
float Settings::effectsVolume() const { return static_cast<float>(store_.getInt("effectsVolume", 100)) / 100.0f; }
bool Settings::muted() const { return store_.getInt("muted", 0) != 0; }
bool Settings::vibration() const { return store_.getInt("vibration", 1) != 0; }
bool Settings::screenShake() const { return store_.getInt("screenShake", 1) != 0; }

void Settings::setMusicVolume(float volume) {
    store_.setInt("musicVolume", percent(volume));
    keep();
}
void Settings::setEffectsVolume(float volume) {
    store_.setInt("effectsVolume", percent(volume));
    keep();
}
void Settings::setMuted(bool muted) {
    store_.setInt("muted", muted ? 1 : 0);
    keep();
}
void Settings::setVibration(bool on) {
    store_.setInt("vibration", on ? 1 : 0);
    keep();
}

void Settings::setScreenShake(bool on) {
    store_.setInt("screenShake", on ? 1 : 0);
    keep();
}

std::string Settings::text(const std::string& key, const std::string& fallback) const {
    return store_.getString(key, fallback);
}

void Settings::setText(const std::string& key, const std::string& value) {
    if (store_.has(key) && store_.getString(key) == value) return;
    store_.setString(key, value);
    store_.save();
}

void Settings::apply() {
    audio_.setMix({musicVolume(), effectsVolume(), muted()});
    device_.vibrationEnabled = vibration();
    device_.screenShakeEnabled = screenShake();
}

void Settings::keep() {
    apply();
    store_.save();
}

}  // namespace platform
