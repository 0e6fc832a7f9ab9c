// The end of a game: defeat, victory, the revive offer and the revives earned on the way.
#include "game/EndOfGame.h"

#include <string>

#include "frontend/PauseMenu.h"
#include "game/Starter.h"

namespace swarm {

namespace {

struct DefeatMessage {
    float scoreAbove;
    std::string_view text;
};

// Ascending, so the last row the score passes wins.
constexpr DefeatMessage kDefeatMessages[] = {
    {1000, "Not bad for a beginner!"},
    {2000, "Is that all you got?"},
    {3000, "That's better!"},
    {4000, "Hmmm... you're getting good!"},
    {5000, "Bronze star for your effort!"},
    {6000, "You're becoming a pro! "},
    {7000, "Sometimes you need a bit of luck!"},
    {8000, "Well, well, well, came a long way!"},
    {9000, "Almost smelled Victory!"},
};

void setText(const ObjectRef& holder, std::string text) {
    if (Label* label = holder ? holder->get<Label>() : nullptr) label->text = std::move(text);
}

void setShown(const ObjectRef& object, bool shown) {
    if (object) object->setActive(shown);
}

void stopIfPlaying(Ref<AudioSource>& source) {
    if (source && source->isPlaying()) source->stop();
}

void celebrate(Ref<ParticleEmitter>& emitter, Color color) {
    if (!emitter) return;
    emitter->startColor = color;
    emitter->startSize = 5;
    emitter->play();
}

}  // namespace

std::string_view defeatMessage(float score) {
    std::string_view message = "Well, you tried.";
    for (const DefeatMessage& row : kDefeatMessages)
        if (score > row.scoreAbove) message = row.text;
    return message;
}

void Starter::keepCloseButton() {
    if (!closeButton) return;
    const bool offerShown = ReviveBlock && ReviveBlock->activeSelf();
    const bool shown = !isGameOver && !offerShown;
    if (closeButton->activeSelf() != shown) closeButton->setActive(shown);
}

void Starter::resumeAfterRevive() {
    if (!adPlayed) return;
    // The array still holds the last unpaused frame: spiders made while the offer showed survive.
    destroyLiveSpiders();
    setShown(ReviveBlock, false);
    PauseMenu::GameIsPaused = false;
    adPlayed = false;
    --reviveCounter;
    showReviveCount();
}

void Starter::grantRevives() {
    struct Threshold {
        float scoreAbove;
        bool Starter::*granted;
    };
    static constexpr Threshold kThresholds[] = {
        {250, &Starter::addedrevive1}, {1000, &Starter::addedrevive2}, {2500, &Starter::addedrevive3},
        {5000, &Starter::addedrevive4}, {8000, &Starter::addedrevive5},
    };
    for (const Threshold& threshold : kThresholds) {
        if (score <= threshold.scoreAbove || this->*threshold.granted) continue;
        ++reviveCounter;
        showReviveCount();
        this->*threshold.granted = true;
    }
    setShown(revive, reviveCounter > 0);
}

void Starter::checkVictory() {
    if (score < victoryScore) return;
    // Only a defeat earlier in this same frame can have ended the game by now, and it has
    // entered this game's score already: one game goes into the table once.
    const bool scoreEntered = isGameOver;
    destroyLiveSpiders();
    stopIfPlaying(backGround);
    if (backGround) backGround->playOneShot(destoryWaveClip);
    isGameOver = true;
    celebrate(LeftSmoke, victoryColor1);
    celebrate(RightSmoke, victoryColor2);
    setText(GameOverTextObj, "Victory!");
    setText(endTextObj, "Legend, you made it!");
    setShown(GameOverObj, true);
    if (!scoreEntered) UpdateHighScore();
    score = 0;
}

void Starter::decideEndOfGame() {
    if (reviveCounter >= 1) {
        setShown(ReviveBlock, true);
        PauseMenu::GameIsPaused = true;
        return;
    }
    // While the beam fires, a later spawn tick decides.
    if (!isGameOver && !isBeamReleased) defeat();
}

void Starter::defeat() {
    destroyLiveSpiders();
    isGameOver = true;
    stopIfPlaying(backGround);
    if (backGround) {
        // Holding neither tune, the source is left alone by the danger-music switch.
        backGround->clip = gameoverClip;
        backGround->playOneShot(gameoverClip);
    }
    setText(endTextObj, std::string(defeatMessage(score)));
    setShown(GameOverObj, true);
    UpdateHighScore();
}

void Starter::closeRewardedBlock() {
    setShown(ReviveBlock, false);
    reviveCounter = 0;
    PauseMenu::GameIsPaused = false;
}

void Starter::destroyLiveSpiders() {
    for (const ObjectRef& spider : spiders)
        if (spider) scene().destroy(*spider);
}

void Starter::showReviveCount() { setText(reviveText, "x" + std::to_string(reviveCounter)); }

}  // namespace swarm
