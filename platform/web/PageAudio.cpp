#include "platform/web/PageAudio.h"

#include <emscripten.h>

namespace platform::web {

namespace {
// clang-format off
EM_JS(int, pageHasSound, (), { return SwarmPage.sound.available() ? 1 : 0; });
EM_JS(void, pageAddClip, (const char* name, const float* samples, int count, int rate, int channels), {
    SwarmPage.sound.addClip(UTF8ToString(name), HEAPF32.subarray(samples >> 2, (samples >> 2) + count), rate, channels);
});
EM_JS(void, pageStartVoice, (double voice, const char* clip, int loop, float volume, int music), {
    SwarmPage.sound.start(voice, UTF8ToString(clip), loop !== 0, volume, music !== 0);
});
EM_JS(void, pageStopVoice, (double voice), { SwarmPage.sound.stop(voice); });
EM_JS(void, pageEndLoop, (double voice), { SwarmPage.sound.endLoop(voice); });
EM_JS(void, pageSetMix, (float music, float effects, int muted), { SwarmPage.sound.setMix(music, effects, muted !== 0); });
EM_JS(void, pageHoldSound, (int held), { SwarmPage.sound.setHeld(held !== 0); });
// clang-format on
}  // namespace

std::unique_ptr<PageAudio> PageAudio::open() {
    if (!pageHasSound()) return nullptr;
    return std::unique_ptr<PageAudio>(new PageAudio());
}

void PageAudio::provideClips(std::vector<std::string> names, MakeClip make) {
    make_ = std::move(make);
    toMake_.assign(names.begin(), names.end());
}

void PageAudio::make(const std::string& name) {
    if (!make_ || made_.contains(name)) return;
    made_.insert(name);
    const ClipSamples clip = make_(name);
    if (clip.samples.empty() || clip.sampleRate <= 0 || clip.channels <= 0) return;
    pageAddClip(name.c_str(), clip.samples.data(), static_cast<int>(clip.samples.size()), clip.sampleRate, clip.channels);
}

void PageAudio::frameShown() {
    while (!toMake_.empty()) {
        const std::string name = std::move(toMake_.front());
        toMake_.pop_front();
        if (made_.contains(name)) continue;
        make(name);
        return;
    }
}

// Voice numbers are far below 2^53, so they cross to the page's numbers exactly.
void PageAudio::start(std::uint64_t voice, const std::string& clip, bool loop, float volume, bool music) {
    make(clip);
    pageStartVoice(static_cast<double>(voice), clip.c_str(), loop, volume, music);
}

void PageAudio::stop(std::uint64_t voice) { pageStopVoice(static_cast<double>(voice)); }

void PageAudio::endLoop(std::uint64_t voice) { pageEndLoop(static_cast<double>(voice)); }

void PageAudio::setPaused(bool paused) {
    paused_ = paused;
    applyHold();
}

void PageAudio::setInBackground(bool inBackground) {
    inBackground_ = inBackground;
    applyHold();
}

void PageAudio::applyHold() { pageHoldSound(paused_ || inBackground_); }

void PageAudio::setMix(const AudioMix& mix) { pageSetMix(mix.music, mix.effects, mix.muted); }

}  // namespace platform::web
