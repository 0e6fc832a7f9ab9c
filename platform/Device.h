#pragma once
// The phone itself: vibration and the screen.
#include <functional>

#include "platform/Math.h"

namespace platform {

class Device {
public:
    // The game's viewport in pixels (the field's 9:16 area of the window).
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 size) { screenSize_ = size; }

    bool vibrationEnabled = true;
    void vibrate(float seconds = 0.4f);
    // The back end shakes the device, or the camera where there is no motor.
    std::function<void(float)> onVibrate;
    int vibrations() const { return vibrations_; }

private:
    Vec2 screenSize_{1080, 1920};
    int vibrations_ = 0;
};

}  // namespace platform
