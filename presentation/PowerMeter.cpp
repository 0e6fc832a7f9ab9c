#include "presentation/PowerMeter.h"

#include "scenes/Ui.h"

namespace swarm {

void PowerMeter::onCreate() {
    anim = Ref<AnimationPlayer>(object().get<AnimationPlayer>());
    if (Image* i = img.get()) i->setEnabled(false);
}

void PowerMeter::onFrame() {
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

// ---- In the game scene ----

namespace {

// How far the glow reaches past the bar on each axis, in all.
constexpr Vec2 kGlowMargin{60, 50};

// A swell on filling, then a slow breath while the charge waits to be fired. Scale only: the
// meter owns the glow's colour.
std::shared_ptr<const AnimationClip> fullClip() {
    return ui::clip("full", 1.2f, true,
                    {{"", AnimatedProperty::ScaleY, {{0, 1.4f}, {0.6f, 1}, {1.2f, 1.15f}}},
                     {"", AnimatedProperty::ScaleX, {{0, 1.03f}, {0.6f, 1}, {1.2f, 1.01f}}}});
}

}  // namespace

void buildPowerMeter(Scene& scene, const Ref<Slider>& charge, const ObjectRef& dragPiece, const ObjectRef& rotationPiece) {
    const Slider* bar = charge.get();
    const RectTransform* barLayout = bar ? bar->object().get<RectTransform>() : nullptr;
    if (!barLayout) return;
    GameObject& meter = ui::widget(scene, "PowerMeter", nullptr, barLayout->anchor,
                                   barLayout->anchoredPosition + Vec2{0, kGlowMargin.y / 2},
                                   barLayout->size + kGlowMargin);
    auto& glow = meter.add<Image>();
    glow.sprite = "sprites/meter_glow.svg";
    auto& player = meter.add<AnimationPlayer>();
    player.addClip(fullClip());
    player.setDefaultClip("full");
    auto& watcher = meter.add<PowerMeter>();
    watcher.img = Ref<Image>(&glow);
    watcher.mainSlider = charge;
    watcher.color0 = ui::kStreakOrange;
    watcher.rotationPiece = rotationPiece;
    watcher.dragPiece = dragPiece;
}

}  // namespace swarm
