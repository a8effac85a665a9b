#pragma once
// Drawing of the Build scene: backdrop, build area with its grid and shades, placed and
// pushed-aside parts, the picker with its tabs, held parts, the on-screen controls, the
// description panel and the first-use hints. Reads state only.

#include "platform/render/draw_list.h"

namespace apo::game {
class InputController;
}
namespace apo::render {
class Renderer;
}

namespace apo::design {

class Build;

// Sorting layers, back to front.
enum BuildLayer : int {
    kLayerBackdrop = -100,
    kLayerArea = -10,
    kLayerGrid = 0,
    kLayerPicker = 5,
    kLayerHeld = 8,
    kLayerHud = 0,  // interface items: below the message line and dialog (orders from 1000)
};

// The renderer, when given, measures the hints' text so their panels fit it.
void DrawBuildScene(render::DrawList& list, const Build& build, const game::InputController& input,
                    double now, render::Renderer* renderer = nullptr);

}  // namespace apo::design
