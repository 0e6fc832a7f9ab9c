#include "frontend/HighScoreScreen.h"

#include "frontend/ButtonAnimation.h"
#include "frontend/PauseMenu.h"
#include "frontend/TopScore.h"
#include "scenes/Ui.h"

namespace swarm {

void buildHighScoreScene(Scene& scene, const std::string& gameScene) {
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

    GameObject& play = ui::iconButton(scene, "play", nullptr, ui::kBottom, {0, 220}, 220, "sprites/ui_play.svg",
                                      ui::loadScene(scene, gameScene));
    animatePresses(play);
}

}  // namespace swarm
