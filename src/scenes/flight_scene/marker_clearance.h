#pragma once
// Keeping the velocity arrow clear of the interface: the arrow sits on a rectangle just inside
// the screen's edge, in the direction of motion; where that spot is under a control or a text,
// it slides along the rectangle to the nearest clear spot (its turn still shows the direction).
//
// Pixels: origin bottom-left, y up.

#include <vector>

#include "scenes/flight_scene/craft_framing.h"

namespace apo::game::flight {

// `spot` lies on the rectangle of half size `half` about `centre`; the arrow takes a square of
// half size `radius` about its spot. The nearest spot along the rectangle whose square meets
// none of `obstacles`; `spot` itself when it is clear or no spot is.
Vec2 ClearMarkerSpot(Vec2 spot, Vec2 centre, Vec2 half, float radius,
                     const std::vector<PixelRect>& obstacles);

}  // namespace apo::game::flight
