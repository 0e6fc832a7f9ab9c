#include "game/Starter.h"

#include <cmath>
#include <string>

#include "frontend/PauseMenu.h"
#include "spiders/Spider.h"

namespace swarm {

void Starter::onCreate() {
    if (AudioSource* music = backGround.get(); music && music->isPlaying()) music->stop();
    if (score != 0) score = 0;
    if (AudioSource* music = backGround.get()) {
        music->clip = bgmClip;
        music->play();
    }
    if (Slider* charge = LoaderBar.get()) charge->setValue(0);
    for (int i = 0; i < 7; ++i) GenerateSpider();
    scoreBoardText = scoreBoardObj ? scoreBoardObj->get<Label>() : nullptr;
    if (ParticleEmitter* left = LeftSmoke.get()) left->stop();
    if (ParticleEmitter* right = RightSmoke.get()) right->stop();
    inRow = 0;
    if (engine().prefs().getInt("HasLaunched", 0) == 0) {
        firstTime = true;
        firstTimeTouch = true;
        firstTimeBeam = true;
        firstTimeDrag = true;
    }
}

void Starter::onFrame() {
    keepCloseButton();             // 1
    resumeAfterRevive();           // 2
    if (holdWhilePaused()) return; // 3
    // 4: first-play hints (the completion check and the "Slide" hint).
    countLiveSpiders();            // 5
    rewardStreak();                // 6
    updateDangerMargin();          // 7
    updateDangerMusic();           // 8
    if (isGameOver) return;        // 9
    runScoreClock();               // 10
    // 11: power-up delivery.
    runSpawnTimer();               // 12
    grantRevives();                // 13
    checkVictory();                // 14
    handleTouches();               // 15
    // 16: beam charge, with the "Touch 'n' Hold" hint.
    // 17: touch release.
}

bool Starter::holdWhilePaused() {
    if (!PauseMenu::GameIsPaused) return false;
    engine().audio().setPaused(true);
    return true;
}

void Starter::countLiveSpiders() {
    std::vector<ObjectRef> live;
    for (GameObject* found : scene().findWithTag("spider")) {
        const Spider* s = found->get<Spider>();
        if (s && !s->IsDestroy) live.emplace_back(found);
    }
    spiders = std::move(live);
    spiderCounter = static_cast<float>(spiders.size());
    engine().audio().setPaused(false);
}

void Starter::updateDangerMargin() {
    if (score > 540 && remainingSpidersCount == 10) remainingSpidersCount = 20;
    if (score <= 540 && remainingSpidersCount == 20) remainingSpidersCount = 10;
}

void Starter::updateDangerMusic() {
    AudioSource* music = backGround.get();
    if (!music) return;
    const float dangerAbove = gameoverLimit - remainingSpidersCount;
    if (spiderCounter <= dangerAbove && music->clip == dangerBgmClip) switchMusic(bgmClip);
    else if (spiderCounter > dangerAbove && music->clip == bgmClip) switchMusic(dangerBgmClip);
}

void Starter::switchMusic(const AudioClip& clip) {
    AudioSource* music = backGround.get();
    if (!music) return;
    if (music->isPlaying()) music->stop();
    music->clip = clip;
    music->play();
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

}  // namespace swarm
