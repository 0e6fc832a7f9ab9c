// The end of a game: defeat, victory, the revive offer and the revives earned on the way, the
// score entered into the table of the best, and the end screen that shows it.
#include "game/EndOfGame.h"

#include <memory>
#include <string>

#include "frontend/HighScoreTable.h"
#include "frontend/Navigation.h"
#include "frontend/PausePanel.h"
#include "frontend/SaveNotice.h"
#include "game/Beam.h"
#include "game/Music.h"
#include "game/PowerUpDelivery.h"
#include "rules/Pause.h"
#include "rules/Round.h"
#include "scenes/SceneNames.h"
#include "scenes/Ui.h"
#include "scenes/SoundBank.h"
#include "scenes/Voices.h"
#include "services/RewardedAdvert.h"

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

const char* toString(Outcome outcome) {
    switch (outcome) {
        case Outcome::Won: return "won";
        case Outcome::Lost: return "lost";
        case Outcome::Running: break;
    }
    return "running";
}

void EndOfGame::prepare() {
    if (ParticleEmitter* left = LeftSmoke.get()) left->stop();
    if (ParticleEmitter* right = RightSmoke.get()) right->stop();
}

void EndOfGame::keepCloseButton() {
    if (!closeButton) return;
    const bool offerShown = ReviveBlock && ReviveBlock->activeSelf();
    const bool shown = !over() && !offerShown;
    if (closeButton->activeSelf() != shown) closeButton->setActive(shown);
}

void EndOfGame::resumeAfterRevive() {
    if (!RewardedAdvert::adPlayed) return;
    // The array still holds the last unpaused frame: spiders made while the offer showed survive.
    clearField();
    setShown(ReviveBlock, false);
    Pause::GameIsPaused = false;
    RewardedAdvert::adPlayed = false;
    --reviveCounter;
    showReviveCount();
}

void EndOfGame::grantRevives() {
    struct Threshold {
        float scoreAbove;
        bool EndOfGame::*granted;
    };
    static constexpr Threshold kThresholds[] = {
        {250, &EndOfGame::addedrevive1}, {1000, &EndOfGame::addedrevive2}, {2500, &EndOfGame::addedrevive3},
        {5000, &EndOfGame::addedrevive4}, {8000, &EndOfGame::addedrevive5},
    };
    for (const Threshold& threshold : kThresholds) {
        if (Round::score <= threshold.scoreAbove || this->*threshold.granted) continue;
        ++reviveCounter;
        showReviveCount();
        this->*threshold.granted = true;
    }
    setShown(revive, reviveCounter > 0);
}

void EndOfGame::checkVictory() {
    if (Round::score < Round::victoryScore) return;
    // Only a defeat earlier in this same frame can have ended the game by now, and it has
    // entered this game's score already: one game goes into the table once.
    const bool scoreEntered = over();
    beam().endBeam();
    delivery().withdrawRisingBubble();
    clearField();
    Ref<AudioSource>& backGround = music().backGround;
    stopIfPlaying(backGround);
    if (backGround) backGround->playOneShot(beam().destoryWaveClip);
    outcome_ = Outcome::Won;
    celebrate(LeftSmoke, victoryColor1);
    celebrate(RightSmoke, victoryColor2);
    setText(GameOverTextObj, "Victory!");
    setText(endTextObj, "Legend, you made it!");
    setShown(GameOverObj, true);
    if (!scoreEntered) UpdateHighScore();
    // The end screen keeps what was entered; the score itself is spent.
    Round::addScore(-Round::score);
}

void EndOfGame::decideEndOfGame() {
    if (reviveCounter >= 1) {
        setShown(ReviveBlock, true);
        Pause::GameIsPaused = true;
        return;
    }
    // While the beam fires, a later spawn tick decides.
    if (!over() && !beam().firing()) defeat();
}

void EndOfGame::defeat() {
    beam().endBeam();
    delivery().withdrawRisingBubble();
    clearField();
    outcome_ = Outcome::Lost;
    Ref<AudioSource>& backGround = music().backGround;
    stopIfPlaying(backGround);
    if (backGround) {
        // Holding neither tune, the source is left alone by the danger-music switch.
        backGround->clip = gameoverClip;
        backGround->playOneShot(gameoverClip);
    }
    setText(endTextObj, std::string(defeatMessage(Round::score)));
    setShown(GameOverObj, true);
    UpdateHighScore();
}

void EndOfGame::closeRewardedBlock() {
    setShown(ReviveBlock, false);
    reviveCounter = 0;
    Pause::GameIsPaused = false;
}

// The live spiders of the last frame that was not held leave the field at once; no kill is counted.
void EndOfGame::clearField() {
    for (const ObjectRef& spider : liveSpiders())
        if (spider) scene().destroy(*spider);
}

void EndOfGame::showReviveCount() { setText(reviveText, "x" + std::to_string(reviveCounter)); }

// The end of a game enters its score into the stored table and shows how it ranks.
void EndOfGame::UpdateHighScore() {
    // The table keeps the whole number the player saw on the display.
    const Label* display = links().scoreDisplay->get();
    const std::int32_t gameScore = displayedScore(display ? display->text : std::string{});
    Label* firstLine = HighScoreMsgObjOne ? HighScoreMsgObjOne->get<Label>() : nullptr;
    Label* secondLine = HighScoreMsgObjTwo ? HighScoreMsgObjTwo->get<Label>() : nullptr;
    // Entered into the table as the save finds it on disk, so games sharing the folder keep each
    // other's scores; a save that fails tries again, with the table as it is then, at the next.
    auto entered = std::make_shared<ScoreEntry>();
    Prefs& prefs = engine().prefs();
    prefs.change([gameScore, entered](Json& values) { return enterScoreInto(values, gameScore, *entered); });
    prefs.save();
    // A table that could not be read holds no best to beat: the score is not called a new best.
    const ScoreEntry& shown = prefs.known() ? *entered : withoutStoredBest(gameScore);
    if (firstLine) firstLine->text = shown.firstLine;
    if (secondLine) secondLine->text = shown.secondLine;
}

// ---- In the game scene ----

namespace {

const Color kVictoryTeal{0.35f, 0.9f, 1.0f, 1};
// The end screen and the revive offer come up in the middle of play: a tap aimed at a spider a
// moment before must not answer them.
constexpr float kEndButtonsSettle = 0.8f;

void settleBeforePress(GameObject& button) { button.get<Button>()->settleSeconds = kEndButtonsSettle; }

void buildGameOverPanel(Scene& scene, EndOfGame& end, Navigation& menu) {
    GameObject& panel = ui::fullScreenPanel(scene, "GameOverObj", ui::kDimmer);
    end.GameOverObj = &panel;
    // The title stays as built after a defeat; a victory rewrites it.
    end.GameOverTextObj = &ui::text(scene, "GameOverTextObj", &panel, {0, 480}, {1000, 160}, "Game Over", 120).object();
    end.endTextObj = &ui::text(scene, "endTextObj", &panel, {0, 300}, {1000, 100}, "", 50).object();
    end.HighScoreMsgObjOne = &ui::text(scene, "HighScoreMsgObjOne", &panel, {0, 120}, {1000, 90}, "", 60).object();
    end.HighScoreMsgObjTwo = &ui::text(scene, "HighScoreMsgObjTwo", &panel, {0, 30}, {1000, 90}, "", 60).object();
    settleBeforePress(ui::iconButton(scene, "playAgain", &panel, ui::kCentre, {0, -260}, 240, "sprites/ui_replay.svg",
                                     [&menu] { menu.PlayAgainGame(); }));
    settleBeforePress(ui::iconButton(scene, "menu", &panel, ui::kCentre, {-300, -280}, 180, "sprites/ui_home.svg",
                                     [&menu] { menu.MainMenuGame(); }));
    settleBeforePress(ui::iconButton(scene, "scores", &panel, ui::kCentre, {300, -280}, 180, "sprites/ui_trophy.svg",
                                     [&menu] { menu.GoTo(kHighScoreScene); }));
    panel.setActive(false);
}

void buildReviveOffer(Scene& scene, EndOfGame& end) {
    GameObject& block = ui::fullScreenPanel(scene, "ReviveBlock", ui::kDimmer);
    end.ReviveBlock = &block;
    GameObject& card = ui::widget(scene, "Card", &block, ui::kCentre, {0, 0}, {900, 760});
    card.add<Image>().color = ui::kCard;
    ui::widget(scene, "Icon", &card, ui::kCentre, {0, 230}, {180, 180}).add<Image>().sprite = "sprites/ui_revive.svg";
    ui::text(scene, "Offer", &card, {0, 30}, {820, 240}, "Watch a short video\nto clear the field\nand keep playing?", 56);
    // The rewarded advert earns the revive; with none loaded it comes at once.
    auto& advert = addRewardedAdvert(scene);
    settleBeforePress(ui::textButton(scene, "revive", &card, {-200, -240}, {360, 140}, {0.25f, 0.7f, 0.35f, 1},
                                     "Revive", [&advert] { advert.UserChoseToWatchAd(); }));
    settleBeforePress(ui::textButton(scene, "declineRevive", &card, {200, -240}, {360, 140}, {0.45f, 0.45f, 0.5f, 1},
                                     "No thanks", [&end] { end.closeRewardedBlock(); }));
    block.setActive(false);
}

void buildReviveIndicator(Scene& scene, EndOfGame& end) {
    GameObject& indicator = ui::widget(scene, "revive", nullptr, ui::kTopLeft, {40, -300}, {110, 110});
    indicator.add<Image>().sprite = "sprites/ui_revive.svg";
    GameObject& count = ui::widget(scene, "reviveText", &indicator, {1, 0.5f}, {16, 0}, {160, 90});
    count.get<RectTransform>()->pivot = {0, 0.5f};
    auto& label = count.add<Label>();
    label.text = "x0";
    label.fontSize = 60;
    label.align = Label::Align::Left;
    end.revive = &indicator;
    end.reviveText = &count;
    indicator.setActive(false);
}

// Clouds billowing in along one side of the field, towards the middle; each user sets their
// colour, speed and size before it plays them.
ParticleEmitter& sideEmitter(Scene& scene, const std::string& name, Vec3 position, float inwards) {
    GameObject& o = scene.create(name);
    o.setPosition(position);
    auto& emitter = o.add<ParticleEmitter>();
    emitter.sprite = "sprites/particle_smoke.svg";
    emitter.shapeBox = {0.4f, 11.5f};
    emitter.direction = inwards;
    emitter.spread = 50;
    emitter.startSpeedSpread = 0.3f;
    emitter.startSizeSpread = 0.25f;
    emitter.lifetime = 2.4f;
    emitter.lifetimeSpread = 0.2f;
    emitter.emissionRate = 4;
    emitter.drag = 1.4f;
    emitter.spin = 25;
    emitter.fadeIn = 0.25f;
    emitter.fadeOut = 0.45f;
    emitter.sortingOrder = 20;
    emitter.playOnCreate = false;
    return emitter;
}

}  // namespace

void bindEndOfGame(Scene& scene, EndOfGame& end) {
    end.gameoverClip = {"gameover"};
    // The victory's celebration from both sides; the power-ups' clouds use them too.
    end.LeftSmoke = &sideEmitter(scene, "LeftSmoke", {-3.6f, -0.4f, 0}, 0);
    end.RightSmoke = &sideEmitter(scene, "RightSmoke", {3.6f, -0.4f, 0}, 180);
    end.victoryColor1 = ui::kGold;
    end.victoryColor2 = kVictoryTeal;
    buildReviveIndicator(scene, end);
    // The close button asks before it leaves.
    end.closeButton = &ui::iconButton(scene, "close", nullptr, ui::kTopLeft, {40, -40}, 120, "sprites/ui_close.svg",
                                      [&scene] { askToLeave(scene); });
    buildGameOverPanel(scene, end, addNavigation(scene));
    // Last, so it is drawn over everything else while it holds the game.
    buildReviveOffer(scene, end);
    // At the foot of the screen, during the game and on its end screen alike.
    buildSaveNotice(scene, 80);
}

// ---- Sounds ----

namespace {

using namespace platform::synth;
using namespace voices;

Pcm gameover() {
    // "Wah wah wah waaah": a chromatic fall, the last note drooping further as it fades.
    struct Step { double at, gate; int lead, bass; };
    constexpr std::array<Step, 4> steps = {
        {{0.0, 0.28, 67, 48}, {0.36, 0.28, 66, 47}, {0.72, 0.28, 65, 46}, {1.08, 1.1, 64, 45}}};
    Pcm out;
    for (const Step& step : steps) {
        const bool last = &step == &steps.back();
        Oscillator osc(kRate);
        StateVariableFilter hollow(1500, 0.7, kRate);
        Envelope env({0.02, 0.3, 0.7, 0.15}, step.gate, kRate);
        const double hz = midiToHz(step.lead);
        mixInto(out, renderMono(step.gate + 0.35, kRate, [&](double t) {
                    const double vibrato = last ? 0.35 * std::min(1.0, t / 0.4) * sineCycle(5.0 * t) : 0.0;
                    const double droop = last ? -1.5 * std::clamp((t - 0.3) / 0.6, 0.0, 1.0) : 0.0;
                    return hollow.process(osc.pulse(hz * std::pow(2.0, (vibrato + droop) / 12.0))).low * env.next();
                }), step.at, 0.8f);
        Pcm bass = pluck(midiToHz(step.bass), last ? 1.4 : 0.6, 0.4, last ? 1.2 : 0.5, 31 + step.bass, kRate);
        fadeIn(bass, 0.002);
        mixInto(out, bass, step.at, 0.6f);
    }
    cutTo(out, 2.5, 0.4);
    return out;
}

}  // namespace

SWARM_SOUND("gameover", gameover, SoundKind::Effect, 2.5);

}  // namespace swarm
