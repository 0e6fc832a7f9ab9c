#pragma once
#include "platform/Math.h"

namespace platform {

class Scene;
class Input;
class Button;

// Turns touches into button presses: a touch that begins on a button presses it, and ending on
// the same button clicks it.
class UiInput {
public:
    static void handle(Scene& scene, const Input& input, Vec2 screenSize);
    // The topmost interactable button under a canvas point.
    static Button* buttonAt(Scene& scene, Vec2 canvasPoint);
    static Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize);
};

}  // namespace platform
