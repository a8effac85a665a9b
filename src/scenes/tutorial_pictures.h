#pragma once
// The tutorial's pictures, drawn with the game's own shapes: each page's scene (a rocket on
// the grid, on the pad, staging, turning, in orbit, the map, under its parachute) inside a
// framed box on the interface. Screen pixels, origin bottom-left.

#include <string_view>

#include "platform/engine/vector.h"

namespace apo::render {
class DrawList;
}

namespace apo::game {

// An unknown page name draws the empty frame.
void DrawTutorialPicture(render::DrawList& list, std::string_view page, engine::Vec2 min,
                         engine::Vec2 size, int order);

}  // namespace apo::game
