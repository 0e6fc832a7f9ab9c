#include "presentation/PowerMeter.h"

namespace swarm {

void powerup::onCreate() {
    anim = Ref<AnimationPlayer>(object().get<AnimationPlayer>());
    if (Image* i = img.get()) i->setEnabled(false);
}

void powerup::onFrame() {
    Image* image = img.get();
    Slider* slider = mainSlider.get();
    if (!image || !slider) return;
    // 1. Tint while both blade pieces are out; back to white only from that tint.
    if (rotationPiece && rotationPiece->activeSelf() && dragPiece && dragPiece->activeSelf()) image->color = color0;
    else if (image->color == color0) image->color = Color::white();
    // 2. Fullness: the highlight's animation starts once each time it comes on.
    if (slider->value() >= slider->maxValue) {
        if (!image->enabled())
            if (AnimationPlayer* player = anim.get()) player->playDefault();
        image->setEnabled(true);
    } else {
        image->setEnabled(false);
    }
}

}  // namespace swarm
