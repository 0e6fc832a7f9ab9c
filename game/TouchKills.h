#pragma once
// Touches: a tap kills a sleeping spider and splits an awake one; kills build the streak, with its
// messages, its points and at 16 the blade for a while.
#include <cstdint>
#include <string>

#include "game/Part.h"

namespace swarm {

class Spider;

class TouchKills : public Part {
public:
    ObjectRef bonus;  // the streak message
    Ref<Slider> bladeBar;  // the streak, then the blade's remaining half-seconds
    ObjectRef dragPiece;   // the blade, out while it is active
    ObjectRef rotationPiece;
    Ref<SpriteRenderer> bladeImg;
    Ref<RigidBody> dragBody;
    AudioClip violetKillClip, greenKillClip, violetAngryClip, greenAngryClip, bonusClip;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bonus", s.bonus); v("bladeBar", s.bladeBar); v("dragPiece", s.dragPiece);
        v("rotationPiece", s.rotationPiece); v("bladeImg", s.bladeImg); v("dragBody", s.dragBody);
        v("violetKillClip", s.violetKillClip); v("greenKillClip", s.greenKillClip);
        v("violetAngryClip", s.violetAngryClip); v("greenAngryClip", s.greenAngryClip); v("bonusClip", s.bonusClip);
    }

    // Frame steps.
    void rewardStreak();
    void handleTouches();

    bool bladeOut() const { return dragPiece && dragPiece->activeSelf(); }

private:
    void handleTouch(const Touch& touch);
    void kill(Spider& target);
    void split(Spider& target, const RayHit& hit);
    void setBladeEdge(bool enabled);
    Routine waitTime();

    Ref<Spider> hitSpider;
    std::int32_t rewardedStreak = 0;  // the streak length last rewarded in the running streak
};

// The streak bar, the bonus label and the sounds of touch kills and splits.
void bindTouchKills(Scene& scene, TouchKills& touch);
// The blade the streak of 16 puts out.
void bindBlade(Scene& scene, TouchKills& touch);

}  // namespace swarm
