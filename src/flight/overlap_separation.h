#pragma once
// Vessels a save put on top of one another would all collide at once: hundreds of bodies whose
// every shape touches every other's make more contact pairs than a frame can hold. After a load,
// each vessel in real time whose centre lies deep inside one placed before it (the main vessel
// first) is moved round the body's centre, at its own height, until it is clear of all, and
// turned with the ground under it. Craft that only touch stay where they are. Global metres.

namespace apo::parts {

class FlightWorld;

// How many vessels were moved.
int SeparateOverlappingVessels(FlightWorld& world);

}  // namespace apo::parts
