#include "platform/UiInput.h"

#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace platform {

Vec2 UiInput::screenToCanvas(Vec2 screen, Vec2 screenSize) {
    if (screenSize.x <= 0 || screenSize.y <= 0) return {};
    return {screen.x / screenSize.x * kCanvasSize.x, (1 - screen.y / screenSize.y) * kCanvasSize.y};
}

Button* UiInput::buttonAt(Scene& scene, Vec2 canvasPoint) {
    // Later buttons are drawn over earlier ones.
    const auto& buttons = scene.list<Button>();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        Button* b = *it;
        if (!b->interactable || !b->enabled() || !b->object().activeInHierarchy()) continue;
        auto* rt = b->object().get<RectTransform>();
        if (rt && rt->canvasRect().contains(canvasPoint)) return b;
    }
    return nullptr;
}

void UiInput::handle(Scene& scene, const Input& input, Vec2 screenSize) {
    for (const Touch& t : input.touches()) {
        const Vec2 p = screenToCanvas(t.position, screenSize);
        if (t.phase == TouchPhase::Began) {
            if (Button* b = buttonAt(scene, p)) b->pressedBy_ = t.id;
            continue;
        }
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) continue;
        Button* released = nullptr;
        for (Button* b : scene.list<Button>())
            if (b->pressedBy_ == t.id) {
                b->pressedBy_ = -1;
                released = b;
            }
        // Clicking may build or load anything, so it happens after the walk over the list.
        auto* rt = released ? released->object().get<RectTransform>() : nullptr;
        if (t.phase == TouchPhase::Ended && rt && rt->canvasRect().contains(p)) released->click();
    }
}

}  // namespace platform
