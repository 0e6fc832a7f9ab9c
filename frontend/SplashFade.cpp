#include "frontend/SplashFade.h"

#include "frontend/ScreenFit.h"
#include "scenes/Ui.h"

namespace swarm {

Routine SplashFade::show() {
    if (Image* image = splashImage.get()) image->setRenderAlpha(0);
    Fade();
    co_await Wait{kHold};
    FadeOut();
    co_await Wait{kFadeOut};
    engine().loadScene(loadLevel);
}

void SplashFade::Fade() {
    if (Image* image = splashImage.get()) image->crossFadeAlpha(1, kFadeIn);
}

void SplashFade::FadeOut() {
    if (Image* image = splashImage.get()) image->crossFadeAlpha(0, kFadeOut);
}

// ---- The splash scene ----

namespace {
const Color kNight{0.05f, 0.06f, 0.05f, 1};
// The picture's own proportions, in layout units.
constexpr Vec2 kSplashSize{1000, 1250};
}  // namespace

void buildSplashScene(Scene& scene, const std::string& next) {
    buildFittedView(scene, {0, 0, -10}, 9.6f, "").Maincamera->background = kNight;
    GameObject& picture = ui::widget(scene, "splashImage", nullptr, ui::kCentre, {0, 0}, kSplashSize);
    auto& image = picture.add<Image>();
    image.sprite = "sprites/splash.svg";
    auto& splash = scene.create("splashFade").add<SplashFade>();
    splash.splashImage = &image;
    splash.loadLevel = next;
}

}  // namespace swarm
