#pragma once
// The flight scene's world as draw items: the sky that thins with the air (sky.h), the star
// backdrop, the loaded planet's ground (ground_draw.h) and launch pad, every vessel's parts and
// the engines' flames in the near view; the bodies with their ground and glow in scaled space
// in the far view. Drawing reads the flight and changes nothing.

#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"

namespace apo::render {
class Camera;
}

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

void DrawFlightWorld(render::DrawList& list, const Controller& controller,
                     const render::Camera& camera, engine::Vec2 screen);

}  // namespace apo::game::flight
