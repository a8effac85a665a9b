#pragma once
// JSON forms of orbit values for tools and logs: infinities as the strings "inf" and "-inf",
// NaN as null, so every document stays valid JSON.

#include "platform/json/json.h"

namespace apo::orbits {

class CelestialBodyData;
class Orbit;

json::Json JsonNumber(double value);
// The read-out fields of one body: name, type, parent, sizes, orbit and time-warp values.
json::Json BodySummaryJson(const CelestialBodyData& body);
// The elements and end of one conic, as the orbit tool prints them.
json::Json ConicJson(const Orbit& orbit);

}  // namespace apo::orbits
