#pragma once
// Moving fuel between two tanks of the controlled craft, chosen by tapping them (the source
// first). Fuel flows between the two tanks' resource groups at kFuelTransferRate units per
// second of game time, so under time warp a step moves as much as that game time asks.

#include "parts/fleet.h"

namespace apo::parts {

inline constexpr double kFuelTransferRate = 0.5;

// One step of transfer covering `gameSeconds` of game time (a physics step times the warp
// rate). Stops silently when a tank left the main vessel (undocking, breaking); says so when the
// source ran dry or the destination is full. Returns the amount moved.
double TransferFuel(Fleet& fleet, double gameSeconds);

}  // namespace apo::parts
