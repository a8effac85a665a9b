#pragma once
// A flight part's picture as its animations have it now: each animator's elements at their
// current time turn, scale, move, show or hide nodes of the template's picture; a wheel's tyre
// turns with its spin; an open parachute's canopy trails along its own world direction; an
// engine's own flame stays hidden, the exhaust drawing takes its place. Drawing reads this;
// nothing here changes the part.

#include "design/part_art.h"

namespace apo::parts {
class Part;
}

namespace apo::game::flight {

// True when the part's picture moves (it has animators, a wheel or a parachute).
bool HasPose(const parts::Part& part);
// The posed copy of the part's picture; `bodyAngleDeg` is its vessel's world turn.
design::ArtNode PosedVisual(const parts::Part& part, float bodyAngleDeg);

}  // namespace apo::game::flight
