#pragma once
// Keyframe animation clips played on scene objects.
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform {

enum class AnimatedProperty {
    PositionX, PositionY,     // local position
    ScaleX, ScaleY, Scale,    // local scale; Scale sets x and y together
    Rotation,                 // local rotation, degrees
    ColorR, ColorG, ColorB,   // the sprite renderer's, label's or image's colour
    Alpha,
};

struct Keyframe {
    float time;
    float value;
};

struct AnimationTrack {
    std::string path;  // child names from the animated object, joined by '/'; empty for the object itself
    AnimatedProperty property;
    std::vector<Keyframe> keys;  // linear between keys, held after the last
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
};

class AnimationPlayer : public ComponentOf<AnimationPlayer, AnimationPlayer> {
public:
    // Most players sit on looks not shown: the frame walks only the active ones.
    static constexpr bool kListedWhileActive = true;

    void addClip(std::shared_ptr<const AnimationClip> clip);
    void setDefaultClip(const std::string& name) { defaultClip_ = name; }
    const std::string& defaultClip() const { return defaultClip_; }
    bool playDefaultOnCreate = false;
    bool playDefaultOnEnable = false;  // restart the default clip whenever the object is switched on
    float speed = 1;

    void play(const std::string& name);  // from its start, replacing what plays
    void playDefault() { play(defaultClip_); }
    void queue(const std::string& name);  // after the current clip (and what is already queued)
    void stop();
    bool isPlaying() const { return current_ != nullptr; }
    bool isPlaying(const std::string& name) const;
    const std::string& currentClip() const;

    // Advances by the frame's game time and writes the animated values.
    void advance(float dt);

private:
    const AnimationClip* findClip(const std::string& name) const;
    void apply(const AnimationClip& clip, float t);
    const std::vector<GameObject*>& targetsOf(const AnimationClip& clip);

    // The objects a clip's tracks animate, kept until a child comes, goes or is renamed on a
    // track's way down from the player; a copied player finds its own.
    struct Targets {
        const AnimationClip* clip = nullptr;
        std::vector<GameObject*> objects;
        // Each object passed on the way, with its children's stamp then, nearest the player first:
        // a change is seen before any object it could have freed is looked at.
        std::vector<std::pair<const GameObject*, std::uint64_t>> passed;
        bool valid(const AnimationClip& wanted) const;
        Targets() = default;
        Targets(const Targets&) {}
        Targets& operator=(const Targets&) { return *this; }
    };

    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    std::string defaultClip_;
    const AnimationClip* current_ = nullptr;
    float clipTime_ = 0;
    std::vector<std::string> queue_;
    bool startedOnCreate_ = false;
    Targets targets_;
};

}  // namespace platform
