// The music: the game's tune, and the danger tune while the field nears the limit.
#include "game/Music.h"

#include "game/Starter.h"

namespace swarm {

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

// ---- In the game scene ----

void bindMusic(Scene& scene, Starter& starter) {
    auto& music = scene.create("backGround").add<AudioSource>();
    music.music = true;
    music.loop = true;
    starter.backGround = &music;
    starter.bgmClip = {"bgm"};
    starter.dangerBgmClip = {"dangerBgm"};
}

}  // namespace swarm
