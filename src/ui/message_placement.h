#pragma once
// Where the message line stands: at its usual height, unless an open menu's panel would lie
// under it. Then it moves just above the panel, or else just below it, whichever fits first
// between the floor (the top of the on-screen keyboard, or 0) and the top of the screen; when
// neither fits it is not shown until the menu closes. Pixels, origin bottom-left, y up; the
// result is the centre height of the line.

#include <optional>

#include "platform/engine/vector.h"

namespace apo::game {

struct MessagePlacement {
    engine::Vec2 screen;
    float usualY = 0;
    float lineHeight = 0;
    // The panel to keep clear (bottom-left corner and size); a zero size keeps nothing clear.
    engine::Vec2 panelMin, panelSize;
    float floor = 0;
    float gap = 8;

    std::optional<float> LineY() const;
};

}  // namespace apo::game
