#include "frontend/ScreenFit.h"

namespace swarm {

void ScreenFit::AdjustScreen() {
    Camera* camera = Maincamera.get();
    const Vec2 screen = engine().device().displaySize();
    if (!camera || screen.x <= 0 || screen.y <= 0) return;
    const float aspect = screen.x / screen.y;
    camera->aspect = aspect;
    if (builtSize_ <= 0) builtSize_ = camera->orthographicSize;
    camera->orthographicSize = builtSize_;
    // A hair's tolerance: a screen of exactly the kept width leaves the camera as it was built.
    if (keepWidth > 0 && camera->visibleWidth() < keepWidth * (1 - 1e-5f))
        camera->orthographicSize = keepWidth / (2 * aspect);
    // The camera now shows the whole screen, from this frame on.
    engine().device().setScreenSize(screen);

    const SpriteRenderer* picture = background ? background->get<SpriteRenderer>() : nullptr;
    if (!picture || picture->sprite.empty()) return;
    const auto rect = engine().sprites().rect(picture->sprite);
    // A picture that measures nothing cannot be stretched to anything.
    if (!(rect.width > 0 && rect.height > 0)) return;
    const float visiblePixels = camera->orthographicSize * kPixelsPerUnit * 2;
    background->setLocalScale({aspect * visiblePixels / rect.width, visiblePixels / rect.height, 1});
}

void fitSceneAgain(Scene& scene) {
    for (Behaviour* b : scene.list<Behaviour>())
        if (auto* fit = dynamic_cast<ScreenFit*>(b)) fit->AdjustScreen();
}

ScreenFit& buildFittedView(Scene& scene, Vec3 position, float orthographicSize, const std::string& sprite) {
    GameObject& cameraObject = scene.create("Main Camera");
    cameraObject.setPosition(position);
    auto& camera = cameraObject.add<Camera>();
    camera.orthographicSize = orthographicSize;

    auto& fit = scene.create("ScreenSetting").add<ScreenFit>();
    fit.Maincamera = &camera;
    if (sprite.empty()) return fit;
    GameObject& background = scene.create("Background");
    background.setPosition({position.x, position.y, 0});
    auto& picture = background.add<SpriteRenderer>();
    picture.sprite = sprite;
    picture.sortingOrder = -100;
    fit.background = &background;
    return fit;
}

}  // namespace swarm
