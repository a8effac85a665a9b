#pragma once
// What the game reads each frame: touches in slots 0..4 (the mouse counts as one finger), keys
// (down / held / up this frame) and the mouse wheel. Input sources (the platform's events, or a
// replayed script) push raw events at any time; BeginFrame turns them into this frame's state.
//
// A finger that goes down and up between two frames is seen as Began in one frame and Ended in
// the next, so no press is lost. Key names are the platform key names in lower case with spaces
// as '_': "a", "1", "space", "escape", "return", "left", "right", "up", "down", "left_shift".

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/finger_slots.h"
#include "platform/input/touch.h"

namespace apo::input {

class Input {
  public:
    static constexpr std::int64_t kMouseFinger = -1;

    // Game side.
    const std::vector<Touch>& Touches() const { return touches_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    // The touch in this slot this frame, or nullptr.
    const Touch* TouchInSlot(int slot) const;
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    // Wheel clicks this frame; positive when turned away from the user.
    float WheelDelta() const { return wheel_; }
    // Text typed this frame (UTF-8, as the platform's text input or input method gave it).
    const std::string& TypedText() const { return typed_; }

    // Source side: raw events, applied at the next BeginFrame.
    void FingerDown(std::int64_t fingerId, Vec2 position);
    void FingerMove(std::int64_t fingerId, Vec2 position);
    void FingerUp(std::int64_t fingerId, Vec2 position);
    void FingerCancel(std::int64_t fingerId);
    void KeyDown(std::string_view name);
    void KeyUp(std::string_view name);
    void Wheel(float delta);
    void Text(std::string_view utf8);
    // Releases every finger and key (the window lost focus).
    void CancelAll();

    void BeginFrame();

    // One raw event as a source pushed it.
    struct Event {
        enum class Kind { Down, Move, Up, Cancel, KeyDown, KeyUp, Wheel, CancelAll, Text };
        Kind kind;
        std::int64_t finger = 0;
        Vec2 position;
        std::string key;
        float wheel = 0;
    };
    // Called with every raw event as it is pushed, before it is applied (a recorder); none by
    // default.
    void SetObserver(std::function<void(const Event&)> observer) {
        observer_ = std::move(observer);
    }

  private:
    void Push(Event event);
    // False when the event must wait for the next frame.
    bool Apply(const Event& event);
    Touch* Slot(int slot);

    FingerSlots slots_;
    std::vector<Touch> touches_;
    std::vector<Event> queue_;
    std::set<std::string, std::less<>> held_;
    std::set<std::string, std::less<>> down_;
    std::set<std::string, std::less<>> up_;
    float wheel_ = 0;
    std::string typed_;
    std::function<void(const Event&)> observer_;
};

}  // namespace apo::input
