#pragma once
// The first-play hints: a hand and a short text that show each gesture once, on the first games.
#include <string>

#include "game/Part.h"

namespace swarm {

class Spider;

class Tutorial : public Part {
public:
    ObjectRef TutText;  // the hint's line
    ObjectRef hand;     // with the clips "touch", "toucheffect", "touchHold" and "touchSlide"
    bool firstTime = false;       // the hints still run
    bool firstTimeTouch = false;  // the hint that points at a sleeper is still due
    bool firstTimeBeam = false;   // "Touch 'n' Hold" is still due
    bool firstTimeDrag = false;   // "Slide" is still due

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("TutText", s.TutText); v("hand", s.hand); v("firstTime", s.firstTime);
        v("firstTimeTouch", s.firstTimeTouch); v("firstTimeBeam", s.firstTimeBeam); v("firstTimeDrag", s.firstTimeDrag);
    }

    // As the game starts: the hints are due on a device that has not had them all.
    void arm();
    // Frame steps.
    void keepHintsInPlay();
    void showFirstPlayHints();
    // In the sleep wave, for the first spider it puts to sleep.
    void showTouchHint(const Spider& sleeper);
    // Before the beam's hold test, once the charge is full.
    void showBeamHint();
    bool handShown() const { return hand && hand->activeSelf(); }

private:
    void showHintText();
    void showHintText(const std::string& text);
    void placeHand(Vec3 at);
    void playOnHand(const std::string& clip);
    Routine disableInitialTouch();
};

// The hint text and the hand that shows each gesture on the first games.
void bindTutorial(Scene& scene, Tutorial& tutorial);

}  // namespace swarm
