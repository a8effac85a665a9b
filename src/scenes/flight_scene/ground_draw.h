#pragma once
// The loaded planet's ground in the near view, and the colours of any body's ground.
//
// The ground is drawn as bands that follow the surface down to just below the view, not as the
// chunks' fans from the planet's centre: a fan's far corner lies hundreds of kilometres off the
// screen, where single-precision pixels are coarser than a pixel, and the cuts of neighbouring
// slivers then disagree into a visible step. Scene metres throughout; depths are metres below
// the local surface.

#include <array>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"
#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"

namespace apo::terrain {
class PlanetManager;
}

namespace apo::game::flight {

struct GroundColors {
    render::Color surface;  // the top of the ground (grass under air, dust without)
    render::Color soil;     // a few metres down
    render::Color rock;     // tens of metres down
    render::Color deep;     // kilometres down
    render::Color rim;      // the line drawn along the surface
};

// From the body's authored ground colours, or made from its terrain tint when it has none.
GroundColors GroundColorsOf(const orbits::CelestialBodyData& body);

// The ground's colour at a depth below the surface (m): surface, soil, rock and deep rock in
// turn, blended between fixed depths so the look does not change with the zoom.
render::Color GroundColorAtDepth(const GroundColors& colors, double depth);

// The depths (m) at which the ground's colour changes course; the bands have rows there.
const std::array<double, 6>& GroundColorDepths();

// Scene-plane corners of the view (a little beyond the screen) and the planet's ground in it.
// A view wholly inside the planet's solid body is filled with rock.
void DrawGround(render::DrawList& list, const terrain::PlanetManager& planets, float cameraDistance,
                const orbits::Double3& positionOffset, const std::array<engine::Vec2, 4>& view,
                int layer);

}  // namespace apo::game::flight
