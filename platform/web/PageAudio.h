#pragma once
// Plays the audio model's voices through the page's Web Audio. The page has no threads to spare,
// so the clips are made on the main thread: the one asked for at once, the rest one a frame.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/Audio.h"

namespace platform::web {

class PageAudio final : public AudioOutput {
public:
    // Null where the browser has no Web Audio.
    static std::unique_ptr<PageAudio> open();

    void provideClips(std::vector<std::string> names, MakeClip make) override;
    void start(std::uint64_t voice, const std::string& clip, bool loop, float volume, bool music) override;
    void stop(std::uint64_t voice) override;
    void endLoop(std::uint64_t voice) override;
    void setPaused(bool paused) override;
    void setMix(const AudioMix& mix) override;

    // The page went to the background: everything holds, without the audio model knowing.
    void setInBackground(bool inBackground) override;
    // Makes one more of the clips not asked for yet; call once a frame shown.
    void frameShown();

private:
    PageAudio() = default;
    void make(const std::string& name);
    void applyHold();

    MakeClip make_;
    std::deque<std::string> toMake_;
    std::unordered_set<std::string> made_;
    bool paused_ = false;
    bool inBackground_ = false;
};

}  // namespace platform::web
