#include "scenes/EndScreen.h"

#include <functional>
#include <memory>
#include <string>

#include "frontend/PauseMenu.h"
#include "frontend/TopScore.h"
#include "frontend/button_animation.h"
#include "game/Starter.h"
#include "scenes/Ui.h"

namespace swarm {

namespace {

const Color kVictoryTeal{0.35f, 0.9f, 1.0f, 1};

const char* const kHighScoreScene = "highscores";
const char* const kGameScene = "game";

// A squeeze and a bounce back.
std::shared_ptr<const AnimationClip> playButtonClip() {
    return std::make_shared<const AnimationClip>(AnimationClip{
        "PlayButton", 0.3f, false, {{"", AnimatedProperty::Scale, {{0, 1}, {0.08f, 0.85f}, {0.2f, 1.08f}, {0.3f, 1}}}}});
}

std::function<void()> goTo(Scene& scene, std::string name) {
    return [&scene, name] { scene.engine().loadScene(name); };
}

void buildGameOverPanel(Scene& scene, Starter& starter) {
    GameObject& panel = ui::fullScreenPanel(scene, "GameOverObj", ui::kDimmer);
    starter.GameOverObj = &panel;
    // The title stays as built after a defeat; a victory rewrites it.
    starter.GameOverTextObj = &ui::text(scene, "GameOverTextObj", &panel, {0, 480}, {1000, 160}, "Game Over", 120).object();
    starter.endTextObj = &ui::text(scene, "endTextObj", &panel, {0, 300}, {1000, 100}, "", 50).object();
    starter.HighScoreMsgObjOne = &ui::text(scene, "HighScoreMsgObjOne", &panel, {0, 120}, {1000, 90}, "", 60).object();
    starter.HighScoreMsgObjTwo = &ui::text(scene, "HighScoreMsgObjTwo", &panel, {0, 30}, {1000, 90}, "", 60).object();
    ui::iconButton(scene, "playAgain", &panel, ui::kCentre, {-170, -260}, 220, "sprites/ui_replay.svg",
               [&scene] { scene.engine().loadScene(scene.engine().activeSceneIndex()); });
    // Until there is a main menu, the way out leads to the best scores.
    ui::iconButton(scene, "menu", &panel, ui::kCentre, {170, -260}, 220, "sprites/ui_home.svg",
               goTo(scene, kHighScoreScene));
    panel.setActive(false);
}

void buildReviveOffer(Scene& scene, Starter& starter) {
    GameObject& block = ui::fullScreenPanel(scene, "ReviveBlock", ui::kDimmer);
    starter.ReviveBlock = &block;
    GameObject& card = ui::widget(scene, "Card", &block, ui::kCentre, {0, 0}, {900, 760});
    card.add<Image>().color = ui::kCard;
    ui::widget(scene, "Icon", &card, ui::kCentre, {0, 230}, {180, 180}).add<Image>().sprite = "sprites/ui_revive.svg";
    ui::text(scene, "Offer", &card, {0, 30}, {820, 240}, "Watch a short video\nto clear the field\nand keep playing?", 56);
    // No advert service yet: asking for the video grants the revive at once.
    ui::textButton(scene, "revive", &card, {-200, -240}, {360, 140}, {0.25f, 0.7f, 0.35f, 1}, "Revive",
               [] { Starter::adPlayed = true; });
    const Ref<Starter> owner(&starter);
    ui::textButton(scene, "declineRevive", &card, {200, -240}, {360, 140}, {0.45f, 0.45f, 0.5f, 1}, "No thanks",
               [owner] {
                   if (Starter* s = owner.get()) s->closeRewardedBlock();
               });
    block.setActive(false);
}

void buildReviveIndicator(Scene& scene, Starter& starter) {
    GameObject& indicator = ui::widget(scene, "revive", nullptr, ui::kTopLeft, {40, -300}, {110, 110});
    indicator.add<Image>().sprite = "sprites/ui_revive.svg";
    GameObject& count = ui::widget(scene, "reviveText", &indicator, {1, 0.5f}, {16, 0}, {160, 90});
    count.get<RectTransform>()->pivot = {0, 0.5f};
    auto& label = count.add<Label>();
    label.text = "x0";
    label.fontSize = 60;
    label.align = Label::Align::Left;
    starter.revive = &indicator;
    starter.reviveText = &count;
    indicator.setActive(false);
}

}  // namespace

void buildEndScreen(Scene& scene, Starter& starter) {
    starter.victoryColor1 = ui::kGold;
    starter.victoryColor2 = kVictoryTeal;
    buildReviveIndicator(scene, starter);
    starter.closeButton = &ui::iconButton(scene, "close", nullptr, ui::kTopLeft, {40, -40}, 120, "sprites/ui_close.svg",
                                      goTo(scene, kHighScoreScene));
    buildGameOverPanel(scene, starter);
    // Last, so it is drawn over everything else while it holds the game.
    buildReviveOffer(scene, starter);
}

void buildHighScoreScene(Scene& scene) {
    // Left from a paused game, this scene starts time running again.
    scene.create("PauseMenu").add<PauseMenu>();
    GameObject& camera = scene.create("Camera");
    // The background picture is 19.2 units tall at 100 pixels per unit: it fills the view.
    camera.add<Camera>().orthographicSize = 9.6f;
    camera.setPosition({0, 0, -10});
    auto& background = scene.create("Background").add<SpriteRenderer>();
    background.sprite = "sprites/background.svg";
    background.sortingOrder = -100;

    ui::widget(scene, "Trophy", nullptr, {0.5f, 1}, {0, -140}, {180, 180}).add<Image>().sprite = "sprites/ui_trophy.svg";
    auto& title = ui::text(scene, "Title", nullptr, {0, 560}, {1000, 150}, "Best Scores", 110);
    title.color = ui::kGold;

    GameObject& container = ui::widget(scene, "ScoreContainer", nullptr, ui::kCentre, {0, 320}, {760, 600});
    container.get<RectTransform>()->pivot = {0.5f, 1};
    // The template waits under a switched-off holder; its copies in the container show.
    GameObject& holder = scene.create("Templates");
    holder.setActive(false);
    GameObject& row = ui::widget(scene, "ScoreRow", &holder, {0.5f, 1}, {0, 0}, {760, 75});
    auto& rank = ui::widget(scene, "position", &row, {0, 0.5f}, {0, 0}, {160, 75}).add<Label>();
    rank.align = Label::Align::Left;
    rank.fontSize = 56;
    auto& points = ui::widget(scene, "score", &row, {1, 0.5f}, {0, 0}, {400, 75}).add<Label>();
    points.align = Label::Align::Right;
    points.fontSize = 56;

    auto& table = scene.create("TopScore").add<TopScore>();
    table.scoreTemplate = &row;
    table.scoreContainer = &container;

    GameObject& play = ui::iconButton(scene, "play", nullptr, ui::kBottom, {0, 220}, 220, "sprites/ui_play.svg", {});
    auto& press = play.add<AnimationPlayer>();
    press.addClip(playButtonClip());
    auto& animation = play.add<button_animation>();
    play.get<Button>()->onClick = [&animation, leave = goTo(scene, kGameScene)] {
        animation.button_touch();
        leave();
    };
}

}  // namespace swarm
