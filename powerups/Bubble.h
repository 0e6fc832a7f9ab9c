#pragma once
#include <string>

#include "scenes/Engine.h"

namespace swarm {

// The bubble that carries a power-up up the field until a tap pops it. It sits on an object of
// its own, so its reset runs out even when the bubble is switched off during the burst.
class Bubble : public BehaviourOf<Bubble> {
public:
    static constexpr const char* kBubbleName = "bubble";  // a tap must hit an object of this name

    ObjectRef bubble;
    std::string bubbleImg;
    std::string bubbleSplatImg;
    Vec3 oriPos{0, 0, 0};  // where the bubble is parked after a pop
    AudioClip bubblePop;
    Ref<AudioSource> audioSource;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bubble", s.bubble); v("bubbleImg", s.bubbleImg); v("bubbleSplatImg", s.bubbleSplatImg);
        v("oriPos", s.oriPos); v("bubblePop", s.bubblePop); v("audioSource", s.audioSource);
    }

    void onCreate() override;
    void onFrame() override;

private:
    Routine wait();
};

// The bubble, parked off the field, and the behaviour that pops it.
GameObject& buildBubble(Scene& scene);

}  // namespace swarm
