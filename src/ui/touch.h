#pragma once
// Per-finger tracking shared by every scene's touch router: what each of the five tracked fingers
// began on, when, and where it was at the end of the previous frame, plus the pinch pair.
// Positions are screen pixels, origin bottom-left, y up; times are seconds.

#include <array>
#include <string>

#include "platform/engine/vector.h"

namespace apo::game {

class Touch {
  public:
    enum class TouchState { NotTouching = 0, OnEmpty = 1, OnUI = 2 };

    struct FingerData {
        TouchState touchState = TouchState::NotTouching;
        // Name of the button the touch began on (state OnUI); empty when none.
        std::string touchDownButton;
        float touchDownTime = 0;
        engine::Vec2 lastFingerPosPixel;
    };

    static constexpr int kFingers = 5;

    std::array<FingerData, kFingers> touchesInfo{};
    int zoomFinger1 = -1;
    int zoomFinger2 = -1;

    static bool IsTracked(int fingerId) { return fingerId >= 0 && fingerId < kFingers; }
};

}  // namespace apo::game
