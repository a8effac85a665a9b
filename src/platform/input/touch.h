#pragma once
// One finger on the screen during one frame. Positions are pixels with the origin at the
// bottom-left corner and y up.

#include "platform/engine/vector.h"

namespace apo::input {

using engine::Vec2;

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended, Canceled };

    int fingerId = 0;  // slot 0..4, stable while the finger is down
    Phase phase = Phase::Began;
    Vec2 position;
    Vec2 deltaPosition;  // since the previous frame
};

}  // namespace apo::input
