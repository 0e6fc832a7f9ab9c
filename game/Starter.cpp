// The game's controller: its start, the order of its frame, the live count and the score clock.
#include "game/Starter.h"

#include <cmath>
#include <string>

#include "frontend/PauseMenu.h"
#include "scenes/Ui.h"
#include "spiders/Spider.h"

namespace swarm {

void Starter::onCreate() {
    if (AudioSource* music = backGround.get(); music && music->isPlaying()) music->stop();
    // The score, the streak and every flag the last game's power-ups, hints or advert left set
    // start afresh; statics that outlive a game are left to their owners.
    platform::SharedStatics::all().resetForNewGame();
    prepareBeam();
    if (AudioSource* music = backGround.get()) {
        music->clip = bgmClip;
        music->play();
    }
    if (Slider* charge = LoaderBar.get()) charge->setValue(0);
    for (int i = 0; i < 7; ++i) GenerateSpider();
    scoreBoardText = scoreBoardObj ? scoreBoardObj->get<Label>() : nullptr;
    if (ParticleEmitter* left = LeftSmoke.get()) left->stop();
    if (ParticleEmitter* right = RightSmoke.get()) right->stop();
    armFirstPlayHints();
}

void Starter::onFrame() {
    keepCloseButton();
    resumeAfterRevive();
    keepHintsInPlay();
    if (holdWhilePaused()) return;
    showFirstPlayHints();
    countLiveSpiders();
    rewardStreak();
    updateDangerMargin();
    updateDangerMusic();
    if (isGameOver) return;
    runScoreClock();
    deliverPowerUps();
    runSpawnTimer();
    grantRevives();
    checkVictory();
    handleTouches();
    chargeBeam();
    releaseBeam();
}

bool Starter::holdWhilePaused() {
    if (!PauseMenu::GameIsPaused) return false;
    engine().audio().setPaused(true);
    return true;
}

void Starter::countLiveSpiders() {
    scene().findWithTag("spider", tagged_);
    // A new list every frame, in the room the last one had.
    spiders.clear();
    for (GameObject* found : tagged_) {
        const Spider* s = found->get<Spider>();
        if (s && !s->IsDestroy) spiders.emplace_back(found);
    }
    spiderCounter = static_cast<float>(spiders.size());
    engine().audio().setPaused(false);
}

void Starter::runScoreClock() {
    score += time().deltaTime;
    // nearbyint keeps the default rounding mode: a half goes to the even neighbour.
    if (Label* display = scoreBoardText.get())
        display->text = std::to_string(static_cast<long long>(std::nearbyint(score)));
}

void Starter::playClip(const AudioClip& clip) {
    if (AudioSource* effects = audioSource.get()) effects->playOneShot(clip);
}

// ---- In the game scene ----

void bindController(Scene& scene, Starter& starter) {
    GameObject& scoreBoard = ui::widget(scene, "scoreBoardObj", nullptr, ui::kTop, {0, -40}, {700, 150});
    ui::label(scoreBoard, "0", 120);
    starter.scoreBoardObj = &scoreBoard;
    starter.audioSource = &scene.create("audioSource").add<AudioSource>();
}

}  // namespace swarm
