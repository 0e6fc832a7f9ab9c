#include "platform/Device.h"

namespace platform {

void Device::vibrate(float seconds) {
    ++vibrations_;
    if (vibrationEnabled && onVibrate) onVibrate(seconds);
}

}  // namespace platform
