#pragma once
// The flight scene's world as draw items: the sky that fades to black with height, the star
// backdrop, the loaded planet's terrain and launch pad, every vessel's parts and the engines'
// flames in the near view; the planets as discs in scaled space in the far view.

#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"

namespace apo::render {
class Camera;
}

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

// Sky colour at this fraction of the atmosphere's height (0 ground, 1 top): the body's close
// colour thinning to black.
render::Color SkyColor(const float closeColor[4], bool hasAtmosphere, float fade);

void DrawFlightWorld(render::DrawList& list, const Controller& controller,
                     const render::Camera& camera, engine::Vec2 screen);

}  // namespace apo::game::flight
