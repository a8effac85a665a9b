#pragma once
// The map as draw items: every body as its scaled map terrain with SOI and atmosphere
// circles, its orbit line and its name; every craft as an icon; the main and the selected
// craft's chains; the closest-approach lines and the transfer-window bands. Drawing reads the
// view and the flight and changes neither (beyond the view's per-frame chain cache).

#include <vector>

#include "map/map_markers.h"
#include "map/orbit_lines.h"
#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"

namespace apo::render {
class Camera;
}
namespace apo::terrain {
class TerrainCatalogue;
}

namespace apo::map {

class MapView;

// What one frame of the map shows, worked out before it is drawn (tests read it).
struct MapFrame {
    OrbitLinesPack mainLines;
    OrbitLinesPack selectedLines;
    std::optional<ApproachLine> closestApproachPlanet;
    std::optional<ApproachLine> closestApproachVessel;
    std::optional<Band> transferWindowPlanet;
    std::optional<Band> transferWindowOrbit;
};

// The chains, approaches and markers of this frame (the frame step of the map).
MapFrame ComputeMapFrame(MapView& view);

class MapDrawing {
  public:
    // Builds each body's map disc once from its terrain (bodies without one get a plain disc).
    MapDrawing(const MapView& view, const terrain::TerrainCatalogue* terrains);

    void Draw(render::DrawList& list, MapView& view, const MapFrame& frame,
              const render::Camera& camera, engine::Vec2 screen) const;

    // Screen boxes (bottom-left, top-right; pixels) the names keep clear of: the scene's own
    // texts over the map, such as its message line.
    std::vector<std::pair<engine::Vec2, engine::Vec2>> keepClear;
    // Screen boxes of the interface over the map (its buttons and gauges): the map is painted
    // out under them, so that its lines stay beneath the interface instead of showing through.
    std::vector<std::pair<engine::Vec2, engine::Vec2>> underInterface;

  private:
    struct Disc {
        std::vector<engine::Vec2> ring;  // map units around the centre, counter-clockwise
        render::Color color;
    };
    std::vector<Disc> discs_;  // in the view's body order
};

}  // namespace apo::map
