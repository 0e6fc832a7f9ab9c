#include "platform/Input.h"

#include <algorithm>

namespace platform {

const char* toString(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

void Input::cancelAll() {
    for (const Finger& f : fingers_)
        if (f.phase != TouchPhase::Ended && f.phase != TouchPhase::Cancelled) fingerCancel(f.id);
}

void Input::beginFrame() {
    // Fingers reported ended last frame are gone; the rest rest unless an event moves them.
    std::erase_if(fingers_, [](const Finger& f) {
        return f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled;
    });
    for (Finger& f : fingers_) {
        if (f.upPending) {
            f.phase = TouchPhase::Ended;
            f.upPending = false;
        } else {
            f.phase = TouchPhase::Stationary;
        }
    }
    for (const FingerEvent& e : pending_) {
        auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
        switch (e.kind) {
            case FingerEvent::Kind::Down:
                if (it == fingers_.end()) fingers_.push_back({e.id, e.position, TouchPhase::Began});
                break;
            case FingerEvent::Kind::Move:
                if (it == fingers_.end() || it->upPending) break;
                if (it->position != e.position) {
                    it->position = e.position;
                    if (it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
                }
                break;
            case FingerEvent::Kind::Up:
                if (it == fingers_.end()) break;
                it->position = e.position;
                // A finger lifted in the frame it came down still reports its beginning first.
                if (it->phase == TouchPhase::Began) it->upPending = true;
                else it->phase = TouchPhase::Ended;
                break;
            case FingerEvent::Kind::Cancel:
                if (it != fingers_.end()) it->phase = TouchPhase::Cancelled;
                break;
        }
    }
    pending_.clear();
    touches_.clear();
    for (const Finger& f : fingers_) touches_.push_back({f.id, f.position, f.phase, f.onInterface});
    if (!fingers_.empty()) {
        pointer_ = fingers_.front().position;
        const TouchPhase p = fingers_.front().phase;
        pointerHeld_ = p != TouchPhase::Ended && p != TouchPhase::Cancelled;
    } else {
        pointerHeld_ = false;
    }
}

void Input::claimForInterface(int id) {
    for (Finger& f : fingers_)
        if (f.id == id) f.onInterface = true;
    for (Touch& t : touches_)
        if (t.id == id) t.onInterface = true;
}

}  // namespace platform
