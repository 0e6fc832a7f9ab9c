#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Keeps the settings rows showing the player's current settings.
class SettingsPanel : public BehaviourOf<SettingsPanel> {
public:
    Ref<Label> music, effects, sound, vibration, shake, notifications;
    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("music", s.music); v("effects", s.effects); v("sound", s.sound); v("vibration", s.vibration);
        v("shake", s.shake); v("notifications", s.notifications);
    }
    void onFrame() override;
};

// The player's settings as rows on `card`, from `top` down: music and effects volumes, sound,
// vibration, screen shake and notifications. Returns the y below the last row.
float buildSettingsRows(Scene& scene, GameObject& card, float top);

}  // namespace swarm
