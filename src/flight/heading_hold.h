#pragma once
// Holding a heading through the player's turn input, as the scripted pilots fly: headings are
// degrees from the local vertical of the main vessel's body, positive clockwise.

namespace apo::parts {

class FlightWorld;

// The main vessel's heading; 0 without a main vessel.
double MainHeading(const FlightWorld& world);

// The turn input (-1..1) that turns the main vessel towards the heading at a rate falling off
// near it, within its reaction wheels' reach; 0 without control.
float TurnInputTowards(const FlightWorld& world, double heading);

}  // namespace apo::parts
