/*
 * Queues raw events as they arrive and turns them into one frame's touches, keys, wheel and text
 * when BeginFrame runs. BeginFrame first drops what ended last frame, then offers the queued
 * events to Apply, which returns false for an event that must wait; such events go back into the
 * queue for the next frame. A Touch stores its slot number in fingerId, not the platform's id, so
 * slots_ is the only link between the two.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace apo::input {

namespace {
bool Finished(Touch::Phase phase) {
    return phase == Touch::Phase::Ended || phase == Touch::Phase::Canceled;
}
// Relies on the four finger kinds standing first in Event::Kind, with values 0 to 3; another kind
// placed among them would break the waiting logic in BeginFrame.
bool FingerEvent(int kind) {
    return kind <= 3;
}  // Down, Move, Up, Cancel
}  // namespace

const Touch* Input::TouchInSlot(int slot) const {
    for (const Touch& t : touches_)
        if (t.fingerId == slot) return &t;
    return nullptr;
}

Touch* Input::Slot(int slot) {
    for (Touch& t : touches_)
        if (t.fingerId == slot) return &t;
    return nullptr;
}

bool Input::GetKey(std::string_view name) const {
    return held_.find(name) != held_.end();
}
bool Input::GetKeyDown(std::string_view name) const {
    return down_.find(name) != down_.end();
}
bool Input::GetKeyUp(std::string_view name) const {
    return up_.find(name) != up_.end();
}

void Input::Push(Event event) {
    // The observer must run before the next line moves the event away.
    if (observer_) observer_(event);
    queue_.push_back(std::move(event));
}

void Input::FingerDown(std::int64_t fingerId, Vec2 position) {
    Push({Event::Kind::Down, fingerId, position, {}, 0});
}
void Input::FingerMove(std::int64_t fingerId, Vec2 position) {
    Push({Event::Kind::Move, fingerId, position, {}, 0});
}
void Input::FingerUp(std::int64_t fingerId, Vec2 position) {
    Push({Event::Kind::Up, fingerId, position, {}, 0});
}
void Input::FingerCancel(std::int64_t fingerId) {
    Push({Event::Kind::Cancel, fingerId, {}, {}, 0});
}
void Input::KeyDown(std::string_view name) {
    Push({Event::Kind::KeyDown, 0, {}, std::string(name), 0});
}
void Input::KeyUp(std::string_view name) {
    Push({Event::Kind::KeyUp, 0, {}, std::string(name), 0});
}
void Input::Text(std::string_view utf8) {
    // Bounded: a stuck source cannot grow a frame's text without end.
    if (!utf8.empty() && typed_.size() + utf8.size() < 4096)
        queue_.push_back({Event::Kind::Text, 0, {}, std::string(utf8), 0});
}

void Input::Wheel(float delta) {
    // A NaN or an infinity would spoil the sum in wheel_ for the whole frame.
    if (std::isfinite(delta)) Push({Event::Kind::Wheel, 0, {}, {}, delta});
}
void Input::CancelAll() {
    Push({Event::Kind::CancelAll, 0, {}, {}, 0});
}

bool Input::Apply(const Event& e) {
    using Kind = Event::Kind;
    switch (e.kind) {
        case Kind::Down: {
            if (auto slot = slots_.Find(e.finger)) {
                Touch* t = Slot(*slot);
                // The same finger lifted this frame: its new press starts next frame.
                if (t == nullptr || Finished(t->phase)) return false;
                // A second press with no lift in between counts as a move of the touch already
                // there.
                Event move = e;
                move.kind = Kind::Move;
                return Apply(move);
            }
            auto slot = slots_.Acquire(e.finger);
            if (!slot) {
                // A slot whose finger was lifted this frame is free next frame: wait for it.
                for (const Touch& t : touches_)
                    if (Finished(t.phase)) return false;
                log::Debug("a sixth finger is down; it is not tracked");
                return true;
            }
            touches_.push_back({*slot, Touch::Phase::Began, e.position, {0, 0}});
            return true;
        }
        case Kind::Move: {
            auto slot = slots_.Find(e.finger);
            Touch* t = slot ? Slot(*slot) : nullptr;
            // A finger without a slot, such as an untracked sixth one, has its event consumed
            // here; returning false would requeue it frame after frame.
            if (t == nullptr) return true;
            if (Finished(t->phase)) return false;
            // Deltas add up over the frame: from x 10, moves to 14 and then 20 give 4 + 6 = 10.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // A touch that began this frame stays Began, or the game would miss the press; its
            // position and delta still follow the move.
            if (t->phase != Touch::Phase::Began) t->phase = Touch::Phase::Moved;
            return true;
        }
        case Kind::Up:
        case Kind::Cancel: {
            auto slot = slots_.Find(e.finger);
            Touch* t = slot ? Slot(*slot) : nullptr;
            if (t == nullptr) return true;
            if (Finished(t->phase)) return false;
            // A press and release between two frames: the game sees the press first.
            if (t->phase == Touch::Phase::Began) return false;
            if (e.kind == Kind::Up) {
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = Touch::Phase::Ended;
            } else {
                t->phase = Touch::Phase::Canceled;
            }
            return true;
        }
        case Kind::KeyDown:
            // insert reports false for a key already held, so a repeated press does not show as a
            // new one.
            if (held_.insert(e.key).second) down_.insert(e.key);
            return true;
        case Kind::KeyUp:
            // A key pressed and released between two frames ends up in both down_ and up_, but not
            // in held_.
            if (held_.erase(e.key) > 0) up_.insert(e.key);
            return true;
        case Kind::Wheel:
            wheel_ += e.wheel;
            return true;
        case Kind::Text:
            if (typed_.size() + e.key.size() <= 4096) typed_ += e.key;
            return true;
        case Kind::CancelAll: {
            bool all = true;
            for (Touch& t : touches_) {
                if (Finished(t.phase)) continue;
                if (t.phase == Touch::Phase::Began) {
                    // A touch the game has yet to see as Began cannot be cancelled now, so the
                    // whole event runs again next frame; by then the others are gone and held_ is
                    // already empty.
                    all = false;
                    continue;
                }
                t.phase = Touch::Phase::Canceled;
            }
            for (const std::string& key : held_) up_.insert(key);
            held_.clear();
            return all;
        }
    }
    return true;
}

void Input::BeginFrame() {
    // Slots are freed a frame after the touch finished, so the game can read Ended or Canceled for
    // one frame before a new finger takes the slot. This must come before the erase, which
    // discards the slot numbers.
    for (const Touch& t : touches_)
        if (Finished(t.phase)) slots_.Release(t.fingerId);
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return Finished(t.phase); }),
                   touches_.end());
    for (Touch& t : touches_) {
        t.phase = Touch::Phase::Stationary;
        t.deltaPosition = {0, 0};
    }
    down_.clear();
    up_.clear();
    wheel_ = 0;
    typed_.clear();

    // Moved out first, so that events refused below can go back into queue_ without being visited
    // again in this loop.
    std::vector<Event> events = std::move(queue_);
    queue_.clear();
    std::vector<std::int64_t> waiting;  // fingers whose later events wait too, to keep order
    bool allWaiting = false;
    for (Event& e : events) {
        const bool finger = FingerEvent(static_cast<int>(e.kind));
        const bool blocked = allWaiting || (finger && std::find(waiting.begin(), waiting.end(),
                                                                e.finger) != waiting.end());
        // Take down, up, down of one finger in a single queue. Frame one applies the first down;
        // the up is refused, and the second down is blocked behind it instead of being taken for a
        // move. Frame two applies the up and refuses the down, because the touch has finished.
        // Frame three frees the slot and begins the new touch.
        if (blocked || !Apply(e)) {
            if (e.kind == Event::Kind::CancelAll) {
                // Later events of all kinds now wait, so a key pressed after the cancel is not
                // released by it.
                allWaiting = true;
            } else if (finger) {
                waiting.push_back(e.finger);
            }
            queue_.push_back(std::move(e));
        }
    }
}

}  // namespace apo::input
