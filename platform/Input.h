#pragma once
// Touches. Back ends, replays and the automation interface feed raw finger events; each frame
// turns them into phases.
#include <vector>

#include "platform/Math.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };
const char* toString(TouchPhase phase);

struct Touch {
    int id = 0;
    Vec2 position;  // screen pixels from the top-left corner of the game's viewport
    TouchPhase phase = TouchPhase::Began;
    // It began on the interface (a button or a panel), which keeps it: the field ignores it.
    bool onInterface = false;
};

struct FingerEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind;
    int id;
    Vec2 position;
};

class Input {
public:
    void feed(const FingerEvent& event) { pending_.push_back(event); }
    void fingerDown(int id, Vec2 p) { feed({FingerEvent::Kind::Down, id, p}); }
    void fingerMove(int id, Vec2 p) { feed({FingerEvent::Kind::Move, id, p}); }
    void fingerUp(int id, Vec2 p) { feed({FingerEvent::Kind::Up, id, p}); }
    void fingerCancel(int id) { feed({FingerEvent::Kind::Cancel, id, {}}); }
    // The events waiting for the next frame, in the order they came (replays record them).
    const std::vector<FingerEvent>& pending() const { return pending_; }
    // Forgets them, as a replay does with the live fingers of a window it plays in.
    void dropPending() { pending_.clear(); }
    // Fingers still down get cancelled, as when the window loses focus.
    void cancelAll();

    // Called by the frame loop at the start of each frame.
    void beginFrame();
    // The interface keeps finger `id` from this frame to its end.
    void claimForInterface(int id);

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
    const std::vector<Touch>& touches() const { return touches_; }
    // The first finger's position (or the last one's once lifted) and whether it is down.
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }

private:
    struct Finger {
        int id;
        Vec2 position;
        TouchPhase phase;
        bool upPending = false;
        bool onInterface = false;
    };
    std::vector<FingerEvent> pending_;
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    Vec2 pointer_;
    bool pointerHeld_ = false;
};

}  // namespace platform
