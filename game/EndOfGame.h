#pragma once
// The end of a game: defeat, victory, the revive offer and the revives earned on the way, the
// score entered into the table of the best, and the end screen that shows it.
#include <cstdint>
#include <string_view>

#include "game/Part.h"

namespace swarm {

// How a game stands.
enum class Outcome { Running, Won, Lost };
const char* toString(Outcome outcome);

// The end-screen message of a lost game, chosen by its score.
std::string_view defeatMessage(float score);

class EndOfGame : public Part {
public:
    ObjectRef GameOverTextObj;  // the end screen's title
    ObjectRef endTextObj;       // its message
    ObjectRef GameOverObj;      // the end screen
    ObjectRef HighScoreMsgObjOne, HighScoreMsgObjTwo;  // how the score ranks
    Ref<ParticleEmitter> LeftSmoke, RightSmoke;       // the victory's celebration
    Color victoryColor1, victoryColor2;
    AudioClip gameoverClip;
    ObjectRef revive;      // shows while revives are held
    ObjectRef reviveText;  // "x" and how many
    bool addedrevive1 = false, addedrevive2 = false, addedrevive3 = false, addedrevive4 = false,
         addedrevive5 = false;
    ObjectRef ReviveBlock;  // the revive offer
    ObjectRef closeButton;  // hidden while the offer or the end screen holds the game

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("GameOverTextObj", s.GameOverTextObj); v("endTextObj", s.endTextObj); v("GameOverObj", s.GameOverObj);
        v("HighScoreMsgObjOne", s.HighScoreMsgObjOne); v("HighScoreMsgObjTwo", s.HighScoreMsgObjTwo);
        v("LeftSmoke", s.LeftSmoke); v("RightSmoke", s.RightSmoke);
        v("victoryColor1", s.victoryColor1); v("victoryColor2", s.victoryColor2); v("gameoverClip", s.gameoverClip);
        v("revive", s.revive); v("reviveText", s.reviveText);
        v("addedrevive1", s.addedrevive1); v("addedrevive2", s.addedrevive2); v("addedrevive3", s.addedrevive3);
        v("addedrevive4", s.addedrevive4); v("addedrevive5", s.addedrevive5);
        v("ReviveBlock", s.ReviveBlock); v("closeButton", s.closeButton);
    }

    // As the game starts.
    void prepare();
    // Frame steps.
    void keepCloseButton();
    void resumeAfterRevive();
    void grantRevives();
    void checkVictory();
    // A spawn tick found more live spiders than the limit.
    void decideEndOfGame();
    // Declines the revive offer (bound to its close button).
    void closeRewardedBlock();

    bool over() const { return outcome_ != Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    std::int32_t revives() const { return reviveCounter; }

private:
    void defeat();
    void clearField();
    void showReviveCount();
    void UpdateHighScore();

    Outcome outcome_ = Outcome::Running;
    std::int32_t reviveCounter = 0;
};

// The end screen with the victory's celebration, the revive indicator and offer, and the close
// button of the game scene.
void bindEndOfGame(Scene& scene, EndOfGame& end);

}  // namespace swarm
