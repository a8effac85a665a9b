#pragma once
// Where the Build scene's message line stands: at its usual height unless one of the scene's
// panels (a hint, the held part's description, the stage readout) is in its way; then at the
// nearest height, above or below, where it keeps a gap to every panel and to every other thing
// it must not cover (the controls, the picker) and stays on the screen. When no height is clear
// it keeps its usual one. Screen pixels, origin bottom-left, y up; the centre of the line.

#include <vector>

#include "scenes/build_scene/build_panels.h"

namespace apo::design {

struct MessageLineRoom {
    Vec2 screen;
    float usualY = 0;
    float centerX = 0;
    Vec2 halfSize;  // half the width and height of the line's text, all its lines
    float gap = 8;
};

float MessageLineY(const MessageLineRoom& room, const std::vector<ScreenPanel>& panels,
                   const std::vector<ScreenPanel>& others);

}  // namespace apo::design
