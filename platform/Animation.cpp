/*
 * Plays keyframe clips on an object and its children. Each frame advance() moves the clip's time
 * and decides whether the clip goes on, loops, gives way to a queued one or ends; apply() then
 * samples each track and writes the value to its target. Targets are looked up by child path and
 * kept until the clip or a children's stamp on the way changes. current_ is a plain pointer to a
 * clip that clips_ keeps alive, and null when nothing plays.
 */
#include "platform/Animation.h"

#include <algorithm>

#include <cmath>
#include <string_view>

#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace platform {

void AnimationPlayer::addClip(std::shared_ptr<const AnimationClip> clip) { clips_.push_back(std::move(clip)); }

// Where two clips share a name, the one added first is found.
const AnimationClip* AnimationPlayer::findClip(const std::string& name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c.get();
    return nullptr;
}

void AnimationPlayer::play(const std::string& name) {
    const AnimationClip* clip = findClip(name);
    // An unknown name leaves the current clip and the queue as they were.
    if (!clip) return;
    current_ = clip;
    clipTime_ = 0;
    queue_.clear();
    // Shows the first pose at once, without waiting for the next advance().
    apply(*clip, 0);
}

void AnimationPlayer::queue(const std::string& name) {
    // Unknown names are refused here, so advance() can find a clip for each name it takes from the
    // queue.
    if (!findClip(name)) return;
    if (!current_) play(name);
    else queue_.push_back(name);
}

// The animated values stay as they were last written.
void AnimationPlayer::stop() {
    current_ = nullptr;
    queue_.clear();
}

bool AnimationPlayer::isPlaying(const std::string& name) const { return current_ && current_->name == name; }

const std::string& AnimationPlayer::currentClip() const {
    // Gives the returned reference something lasting to refer to when nothing plays.
    static const std::string none;
    return current_ ? current_->name : none;
}

void AnimationPlayer::advance(float dt) {
    if (!startedOnCreate_) {
        startedOnCreate_ = true;
        // A clip played before the first advance() takes precedence over the default.
        if (playDefaultOnCreate && !current_) playDefault();
    }
    if (!current_) return;
    clipTime_ += dt * speed;
    if (clipTime_ >= current_->length) {
        // Tested before looping, so a queued clip takes over from a looping one at the end of its
        // current pass.
        if (!queue_.empty()) {
            // Writes the end pose first, as the next clip may not animate the same properties.
            apply(*current_, current_->length);
            const std::string next = queue_.front();
            queue_.erase(queue_.begin());
            current_ = findClip(next);
            clipTime_ = 0;
        } else if (current_->loop && current_->length > 0) {
            // Keeps the overshoot: at length 1, a time of 1.05 goes on from 0.05. A length of 0
            // must not get here, since fmod by zero gives NaN.
            clipTime_ = std::fmod(clipTime_, current_->length);
        } else {
            apply(*current_, current_->length);
            current_ = nullptr;
            return;
        }
    }
    if (current_) apply(*current_, clipTime_);
}

namespace {
// Needs the keys in order of time. With keys (0, 10) and (2, 20), a time of 0.5 gives 10 + 10 *
// 0.5 / 2 = 12.5. Times outside the keys hold the first or last value, and a track without keys
// gives 0.
float sample(const std::vector<Keyframe>& keys, float t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Keyframe& a = keys[i - 1];
            const Keyframe& b = keys[i];
            const float span = b.time - a.time;
            return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
        }
    }
    return keys.back().value;
}

// Walks the path one child name at a time and returns null where a name is missing. The object
// searched is noted even then, so a child added later changes its stamp and prompts a new search.
// Tracks sharing part of a path note each object once.
GameObject* follow(GameObject* o, std::string_view path, std::vector<std::pair<const GameObject*, std::uint64_t>>& passed) {
    while (o && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        GameObject* next = o->findChild(name);
        // findChild may have made the children, which stamps them: note the stamp after.
        if (std::find_if(passed.begin(), passed.end(), [&](const auto& p) { return p.first == o; }) == passed.end())
            passed.emplace_back(o, o->childrenStamp());
        o = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return o;
}

void setChannel(Color& c, AnimatedProperty p, float v) {
    switch (p) {
        case AnimatedProperty::ColorR: c.r = v; break;
        case AnimatedProperty::ColorG: c.g = v; break;
        case AnimatedProperty::ColorB: c.b = v; break;
        default: c.a = v; break;
    }
}
}  // namespace

bool AnimationPlayer::Targets::valid(const AnimationClip& wanted) const {
    if (clip != &wanted) return false;
    // A track on the player's own object passes nothing, so a clip with only such tracks stays
    // valid until another clip is applied.
    for (const auto& [o, stamp] : passed)
        if (o->childrenStamp() != stamp) return false;
    return true;
}

const std::vector<GameObject*>& AnimationPlayer::targetsOf(const AnimationClip& clip) {
    if (!targets_.valid(clip)) {
        targets_.clip = &clip;
        targets_.objects.clear();
        targets_.passed.clear();
        // Adds one entry for each track, null included, because apply() pairs tracks and targets
        // by index.
        for (const AnimationTrack& track : clip.tracks)
            targets_.objects.push_back(follow(&object(), track.path, targets_.passed));
    }
    return targets_.objects;
}

void AnimationPlayer::apply(const AnimationClip& clip, float t) {
    const std::vector<GameObject*>& targets = targetsOf(clip);
    for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
        const AnimationTrack& track = clip.tracks[i];
        GameObject* target = targets[i];
        if (!target) continue;
        const float v = sample(track.keys, t);
        // Read afresh for each track, so a PositionY track keeps the x that a PositionX track has
        // just written.
        const Vec3 p = target->localPosition();
        const Vec3 s = target->localScale();
        switch (track.property) {
            case AnimatedProperty::PositionX: target->setLocalPosition({v, p.y, p.z}); break;
            case AnimatedProperty::PositionY: target->setLocalPosition({p.x, v, p.z}); break;
            case AnimatedProperty::ScaleX: target->setLocalScale({v, s.y, s.z}); break;
            case AnimatedProperty::ScaleY: target->setLocalScale({s.x, v, s.z}); break;
            case AnimatedProperty::Scale: target->setLocalScale({v, v, s.z}); break;
            // A walk turns its legs to the same few angles again and again.
            case AnimatedProperty::Rotation:
                if (target->localRotation() != v) target->setLocalRotation(v);
                break;
            // The colour channels and Alpha go to the first of these components that the target
            // has.
            default:
                if (auto* sr = target->get<SpriteRenderer>()) setChannel(sr->color, track.property, v);
                else if (auto* label = target->get<Label>()) setChannel(label->color, track.property, v);
                else if (auto* image = target->get<Image>()) setChannel(image->color, track.property, v);
                break;
        }
    }
}

}  // namespace platform
