#pragma once
// The music: the game's tune, and the danger tune while the field nears the limit.
#include "game/Part.h"

namespace swarm {

class Music : public Part {
public:
    Ref<AudioSource> backGround;  // the music's source; the end of the game plays on it too
    AudioClip bgmClip, dangerBgmClip;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("backGround", s.backGround); v("bgmClip", s.bgmClip); v("dangerBgmClip", s.dangerBgmClip);
    }

    // As the game starts: whatever played stops, and the tune begins.
    void start();
    // Frame step: the danger tune above `dangerAbove` live spiders, the tune at or below.
    void updateDangerMusic(float dangerAbove);

private:
    void switchMusic(const AudioClip& clip);
};

// The music source with the tune and the danger tune.
void bindMusic(Scene& scene, Music& music);

}  // namespace swarm
