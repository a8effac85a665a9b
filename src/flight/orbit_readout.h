#pragma once
// The orbit figures the flight readout shows for a vessel: its current conic while it moves on
// rails (time warp, after a change of sphere of influence), the conic through its position and
// velocity while it flies in real time, zeros while it rests on a surface, and none at all
// while gravity is switched off in real time (nothing holds the craft to a conic then).
// Heights in metres above the body's radius.

#include "parts/flight_state.h"

namespace apo::parts {

class VesselFlight;

struct OrbitFigures {
    // False: there is no conic to show (no gravity, or a figure that did not compute).
    bool known = false;
    double apoapsisHeight = 0;  // +inf for an open orbit
    double periapsisHeight = 0;
    double eccentricity = 0;
};

OrbitFigures OrbitFiguresOf(VesselFlight& flight, const FlightRules& rules);

}  // namespace apo::parts
