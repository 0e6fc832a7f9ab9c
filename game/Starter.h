#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SharedStatics.h"
#include "scenes/Engine.h"

namespace swarm {

class Spider;

// Runs one game: the score, the live spiders, spawning and sleep waves, touches, the streak,
// the beam, the end of the game with the revive, and the first-play hints.
class Starter : public BehaviourOf<Starter> {
public:
    // Shared across behaviours and scene loads; the limits never change, the rest restarts with
    // a new game.
    static inline float gameoverLimit = 100;
    static inline float victoryScore = 10000;
    static inline float spiderCounter = 0;
    static inline float score = 0;
    static inline std::int32_t inRow = 0;
    static inline bool handActive = false;
    static inline bool adPlayed = false;

    // Public fields, bound in the scene.
    ObjectRef bonus;
    ObjectRef TutText;
    Ref<RigidBody> dragBody;
    float bubbleStart = 0;
    ObjectRef spider;  // the spider template
    ObjectRef smoke, dark, frozen, injection, vibrate, pill;
    ObjectRef bubble;
    ObjectRef scoreBoardObj;
    ObjectRef GameOverTextObj;
    ObjectRef endTextObj;
    ObjectRef GameOverObj;
    ObjectRef HighScoreMsgObjOne;
    ObjectRef HighScoreMsgObjTwo;
    Ref<AudioSource> audioSource;
    float interval = 2;
    Ref<Slider> LoaderBar;
    Ref<Slider> bladeBar;
    std::int32_t GreenSpiderPoint = 2;
    std::int32_t VioletSpiderPoint = 4;
    float HoldStartTime = 0;
    Ref<ParticleEmitter> DestructionEffect;
    Ref<ParticleEmitter> LeftSmoke;
    Ref<ParticleEmitter> RightSmoke;
    Vec3 DestructionEffectPosition{0, 0, 0};
    AudioClip violetKillClip, greenKillClip, violetAngryClip, greenAngryClip, destoryWaveClip;
    Ref<AudioSource> backGround;
    AudioClip gameoverClip, bonusClip, bgmClip, dangerBgmClip, prebeam;
    ObjectRef dragPiece;
    ObjectRef rotationPiece;
    Ref<SpriteRenderer> bladeImg;
    bool startbeam = false;
    Color victoryColor1, victoryColor2;
    bool firstTime = false;
    bool firstTimeTouch = false;
    bool firstTimeBeam = false;
    bool firstTimeDrag = false;
    ObjectRef revive;
    ObjectRef reviveText;
    bool addedrevive1 = false, addedrevive2 = false, addedrevive3 = false, addedrevive4 = false,
         addedrevive5 = false;
    ObjectRef ReviveBlock;
    ObjectRef closeButton;
    ObjectRef hand;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("bonus", s.bonus); v("TutText", s.TutText); v("dragBody", s.dragBody);
        v("bubbleStart", s.bubbleStart); v("spider", s.spider);
        v("smoke", s.smoke); v("dark", s.dark); v("frozen", s.frozen); v("injection", s.injection);
        v("vibrate", s.vibrate); v("pill", s.pill); v("bubble", s.bubble);
        v("scoreBoardObj", s.scoreBoardObj); v("GameOverTextObj", s.GameOverTextObj);
        v("endTextObj", s.endTextObj); v("GameOverObj", s.GameOverObj);
        v("HighScoreMsgObjOne", s.HighScoreMsgObjOne); v("HighScoreMsgObjTwo", s.HighScoreMsgObjTwo);
        v("audioSource", s.audioSource); v("interval", s.interval);
        v("LoaderBar", s.LoaderBar); v("bladeBar", s.bladeBar);
        v("GreenSpiderPoint", s.GreenSpiderPoint); v("VioletSpiderPoint", s.VioletSpiderPoint);
        v("HoldStartTime", s.HoldStartTime); v("DestructionEffect", s.DestructionEffect);
        v("LeftSmoke", s.LeftSmoke); v("RightSmoke", s.RightSmoke);
        v("DestructionEffectPosition", s.DestructionEffectPosition);
        v("violetKillClip", s.violetKillClip); v("greenKillClip", s.greenKillClip);
        v("violetAngryClip", s.violetAngryClip); v("greenAngryClip", s.greenAngryClip);
        v("destoryWaveClip", s.destoryWaveClip); v("backGround", s.backGround);
        v("gameoverClip", s.gameoverClip); v("bonusClip", s.bonusClip); v("bgmClip", s.bgmClip);
        v("dangerBgmClip", s.dangerBgmClip); v("prebeam", s.prebeam);
        v("dragPiece", s.dragPiece); v("rotationPiece", s.rotationPiece); v("bladeImg", s.bladeImg);
        v("startbeam", s.startbeam); v("victoryColor1", s.victoryColor1); v("victoryColor2", s.victoryColor2);
        v("firstTime", s.firstTime); v("firstTimeTouch", s.firstTimeTouch);
        v("firstTimeBeam", s.firstTimeBeam); v("firstTimeDrag", s.firstTimeDrag);
        v("revive", s.revive); v("reviveText", s.reviveText);
        v("addedrevive1", s.addedrevive1); v("addedrevive2", s.addedrevive2); v("addedrevive3", s.addedrevive3);
        v("addedrevive4", s.addedrevive4); v("addedrevive5", s.addedrevive5);
        v("ReviveBlock", s.ReviveBlock); v("closeButton", s.closeButton); v("hand", s.hand);
    }

    // What the automation interface reports of the game besides the statics.
    template <class Self, class Inspect>
    static void inspectedFields(Self& s, Inspect&& v) {
        v("gameOver", s.isGameOver); v("beamFiring", s.isBeamReleased); v("revives", s.reviveCounter);
        v("LoaderBar", s.LoaderBar); v("bladeBar", s.bladeBar);
        v.label("bonus", s.bonus); v.label("scoreBoardObj", s.scoreBoardObj);
        v.label("GameOverTextObj", s.GameOverTextObj); v.label("endTextObj", s.endTextObj);
        v.label("HighScoreMsgObjOne", s.HighScoreMsgObjOne); v.label("HighScoreMsgObjTwo", s.HighScoreMsgObjTwo);
        v.label("reviveText", s.reviveText); v.label("TutText", s.TutText);
        v.shown("GameOverObj", s.GameOverObj); v.shown("ReviveBlock", s.ReviveBlock);
        v.shown("closeButton", s.closeButton); v.shown("revive", s.revive); v.shown("dragPiece", s.dragPiece);
        v.shown("bubble", s.bubble); v.shown("smoke", s.smoke); v.shown("dark", s.dark);
        v.shown("frozen", s.frozen); v.shown("injection", s.injection); v.shown("vibrate", s.vibrate);
        v.shown("pill", s.pill); v.shown("hand", s.hand);
        v.place("bubble", s.bubble);
    }

    void onCreate() override;
    void onFrame() override;

    // Declines the revive offer (bound to its close button).
    void closeRewardedBlock();

    // Read-only views of private state, for the automation interface and tests.
    bool gameOver() const { return isGameOver; }
    bool beamFiring() const { return isBeamReleased; }
    std::int32_t revives() const { return reviveCounter; }
    float dangerMargin() const { return remainingSpidersCount; }
    const std::vector<ObjectRef>& liveSpiders() const { return spiders; }
    const std::vector<Ref<Spider>>& sleepers() const { return SleepList; }
    float spawnClock() const { return timeCounter; }  // 0 right after a spawn tick

private:
    // The frame's steps, in the order onFrame runs them, by the file that holds each.
    // EndOfGame.cpp
    void keepCloseButton();
    void resumeAfterRevive();
    // Tutorial.cpp
    void keepHintsInPlay();
    // Starter.cpp
    bool holdWhilePaused();
    // Tutorial.cpp
    void showFirstPlayHints();
    // Starter.cpp
    void countLiveSpiders();
    // TouchKills.cpp
    void rewardStreak();
    // Music.cpp
    void updateDangerMargin();
    void updateDangerMusic();
    // Starter.cpp
    void runScoreClock();
    // PowerUpDelivery.cpp
    void deliverPowerUps();
    // Spawning.cpp
    void runSpawnTimer();
    // EndOfGame.cpp
    void grantRevives();
    void checkVictory();
    // TouchKills.cpp
    void handleTouches();
    // Beam.cpp
    void chargeBeam();
    void releaseBeam();

    // What those steps share within their files.
    // Music.cpp
    void switchMusic(const AudioClip& clip);
    // Spawning.cpp
    float spawnThreshold() const;
    bool GenerateSpider();
    Routine generateSpiders(std::int32_t count);
    // PowerUpDelivery.cpp
    bool powerUpInPlay() const;
    void withdrawRisingBubble();
    void sendPowerUp(std::int32_t choice, std::int32_t drift);
    // SleepWave.cpp
    void Sleep();
    // EndOfGame.cpp
    void decideEndOfGame();
    void defeat();
    void destroyLiveSpiders();
    void showReviveCount();
    void UpdateHighScore();
    // TouchKills.cpp
    void handleTouch(const Touch& touch);
    float beamCharge() const;
    void kill(Spider& target);
    void split(Spider& target, const RayHit& hit);
    void showBonus(const std::string& text);
    void setBladeEdge(bool enabled);
    Routine PowerUp(std::int32_t addPoint);
    Routine waitTime();
    // Starter.cpp
    void playClip(const AudioClip& clip);
    // Beam.cpp
    void prepareBeam();
    bool firstTouchResting() const;
    bool beamCanCharge() const;
    void fireBeam();
    void endBeam();
    Routine reduceIntensity();
    Routine beamRelease();
    Routine increaseIntensity();
    // Tutorial.cpp
    void armFirstPlayHints();
    void showTouchHint(const Spider& sleeper);
    void showBeamHint();
    bool handShown() const;
    void showHintText();
    void showHintText(const std::string& text);
    void placeHand(Vec3 at);
    void playOnHand(const std::string& clip);
    Routine disableInitialTouch();

    // Private fields: a new game starts with these.
    ObjectRef power;
    Ref<Spider> hitSpider;
    Ref<Label> scoreBoardText;
    float timeCounter = 0;
    bool isGameOver = false;
    bool isBeamReleased = false;
    std::vector<ObjectRef> spiders = std::vector<ObjectRef>(120);
    std::vector<Ref<Spider>> SleepList;
    std::int32_t GrantTotalPoint = 80;
    float remainingSpidersCount = 10;
    std::int32_t reviveCounter = 0;
    std::int32_t rewardedStreak = 0;  // the streak length last rewarded in the running streak
    std::vector<GameObject*> tagged_;  // the tag search's room, kept between frames
    ObjectRef subemitter;  // the beam's inner burst, found once: it may be switched off
    RoutineHandle runningCharge;
    RoutineHandle runningSweep;
};
// The score display and the player of the sound effects.
void bindController(Scene& scene, Starter& starter);

SWARM_SHARED_TUNING(Starter, gameoverLimit);
SWARM_SHARED_TUNING(Starter, victoryScore);
SWARM_SHARED_STATIC(Starter, spiderCounter);
SWARM_SHARED_STATIC(Starter, score);
SWARM_SHARED_STATIC(Starter, inRow);
SWARM_SHARED_STATIC(Starter, handActive);
SWARM_SHARED_STATIC(Starter, adPlayed);

}  // namespace swarm
