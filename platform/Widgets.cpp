#include "platform/Widgets.h"

#include <algorithm>

namespace platform {

Rect RectTransform::canvasRect() const {
    Rect parent{0, 0, kCanvasSize.x, kCanvasSize.y};
    for (GameObject* p = object().parent(); p; p = p->parent())
        if (auto* rt = p->get<RectTransform>()) {
            parent = rt->canvasRect();
            break;
        }
    const Vec2 scale = object().lossyScale();
    const float w = size.x * scale.x, h = size.y * scale.y;
    const float ax = parent.x + parent.width * anchor.x + anchoredPosition.x;
    const float ay = parent.y + parent.height * anchor.y + anchoredPosition.y;
    return {ax - w * pivot.x, ay - h * pivot.y, w, h};
}

void Fadeable::crossFadeAlpha(float target, float seconds) {
    from_ = alpha_;
    target_ = target;
    fadeLength_ = fadeLeft_ = std::max(seconds, 0.0f);
    if (fadeLength_ == 0) alpha_ = target;
}

void Fadeable::advanceFade(float dt) {
    if (fadeLeft_ <= 0) return;
    fadeLeft_ = std::max(0.0f, fadeLeft_ - dt);
    const float t = 1 - fadeLeft_ / fadeLength_;
    alpha_ = from_ + (target_ - from_) * t;
}

bool Button::click() {
    if (!interactable || !enabled() || !object().activeInHierarchy() || !onClick) return false;
    onClick();
    return true;
}

}  // namespace platform
