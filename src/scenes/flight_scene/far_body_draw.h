#pragma once
// One body in the scaled far view (1 unit = 10 km): its ground as the whole-turn model of its
// terrain shows it (its silhouette, with the colours of its surface, soil and rock), under the
// glow of its atmosphere, which has the sky's colours (sky.h) at each height. Bodies only a few
// pixels across are plain dots of their surface colour.

#include "orbits/celestial_body_data.h"
#include "platform/engine/vector.h"
#include "platform/render/draw_list.h"
#include "terrain/terrain_mesh.h"

namespace apo::game::flight {

struct FarBody {
    const orbits::CelestialBodyData* body = nullptr;
    const terrain::TerrainMesh* model = nullptr;  // metres from the centre; null: a disc
    engine::Vec2 centre;                          // scaled units
    float scale = 1;                              // scaled units per metre
    float pixel = 1;                              // scaled units per screen pixel
    float zoomFade = 0;                           // the atmosphere's fade as seen from afar
    float haze = 0;                               // how much of the air's colour the ground takes
};

// Adds the glow at order, the ground at order + 1.
void DrawFarBody(render::DrawList& list, const FarBody& far, int layer, int order);

}  // namespace apo::game::flight
