#include "platform/Device.h"

namespace platform {

void Device::vibrate(float seconds) {
    ++vibrations_;
    if (vibrationEnabled && onVibrate) onVibrate(seconds);
}

void Device::shakeScreen(float seconds, float strength) {
    ++shakes_;
    if (screenShakeEnabled && onShake) onShake(seconds, strength);
}

}  // namespace platform
