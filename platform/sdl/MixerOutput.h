#pragma once
// Plays the audio model's voices on SDL_mixer channels.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/Audio.h"

namespace platform::sdl {

class MixerOutput final : public AudioOutput {
public:
    static constexpr int kChannels = 48;

    // Opens the sound device; null when there is none.
    static std::unique_ptr<MixerOutput> open(std::string& error);
    ~MixerOutput() override;
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    void addClip(const std::string& name, const std::vector<float>& samples, int sampleRate, int channels) override;
    void start(std::uint64_t voice, const std::string& clip, bool loop, float volume, bool music) override;
    void stop(std::uint64_t voice) override;
    void endLoop(std::uint64_t voice) override;
    void setPaused(bool paused) override;
    void setMix(const AudioMix& mix) override;

    // The window went to the background: everything holds, without the audio model knowing.
    void setInBackground(bool inBackground);
    // Forgets voices whose channel has fallen silent.
    void collectFinished();
    std::size_t voiceCount() const { return voices_.size(); }

private:
    MixerOutput(int rate, int channels);

    struct Clip {
        std::vector<Sint16> pcm;
        Mix_Chunk* chunk = nullptr;
        Uint64 lengthMs = 1;
    };
    struct Voice {
        int channel;
        Uint64 startedAt;     // SDL ticks
        Uint64 heldFor = 0;   // ticks spent paused since then
        Uint64 lengthMs;
        float volume;
        bool music;
        bool endingLoop = false;
    };

    bool held() const { return paused_ || inBackground_; }
    void applyHold(bool wasHeld);
    int channelVolume(const Voice& voice) const;
    Uint64 playedMs(const Voice& voice, Uint64 now) const;
    void expireAtEndOfPass(const Voice& voice, Uint64 now);

    int rate_;
    int channels_;
    AudioMix mix_;
    bool paused_ = false;
    bool inBackground_ = false;
    Uint64 heldSince_ = 0;
    std::unordered_map<std::string, Clip> clips_;
    std::unordered_map<std::uint64_t, Voice> voices_;
    std::array<std::uint64_t, kChannels> voiceOnChannel_{};
    // Plays issued per channel; each ends in exactly one finish report from the mixer.
    std::array<std::uint32_t, kChannels> playsOnChannel_{};
    std::vector<std::string> warnedClips_;
};

}  // namespace platform::sdl
