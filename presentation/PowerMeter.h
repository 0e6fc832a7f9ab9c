#pragma once
#include "scenes/Engine.h"

namespace swarm {

// Lights up the beam meter while its slider is full, and tints the light while the blade is out.
class powerup : public BehaviourOf<powerup> {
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

}  // namespace swarm
