#pragma once
#include "scenes/Engine.h"

namespace swarm {

// The power meter: a glow over the beam's charge bar while the bar is full, tinted while the
// blade is out. (The controller's PowerUp routine is what fills the bar.)
class PowerMeter : public BehaviourOf<PowerMeter> {
public:
    Ref<Image> img;
    Ref<Slider> mainSlider;
    Color color0;
    ObjectRef rotationPiece;
    ObjectRef dragPiece;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("img", s.img); v("mainSlider", s.mainSlider); v("color0", s.color0);
        v("rotationPiece", s.rotationPiece); v("dragPiece", s.dragPiece);
    }

    void onCreate() override;
    void onFrame() override;

private:
    Ref<AnimationPlayer> anim;
};

// The meter around the beam's charge bar, watching the blade's two pieces.
void buildPowerMeter(Scene& scene, const Ref<Slider>& charge, const ObjectRef& dragPiece, const ObjectRef& rotationPiece);

}  // namespace swarm
