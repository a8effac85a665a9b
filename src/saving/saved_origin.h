#pragma once
// The floating origin a flight was saved with, taken back on loading when it is one this game
// could have kept for the main craft: whole kilometres, z 0, and within the 1000 m per axis the
// flight world lets the main craft stray from it. Then every craft comes back to the very scene
// coordinates it was saved at (a flight loaded and saved again writes the same text). Any other
// origin (hand-written, or from a record without the member) is derived afresh from the craft.

#include "orbits/double3.h"

namespace apo::saving {

bool UsableSavedOrigin(const orbits::Double3& savedOrigin, const orbits::Double3& mainPosition);

}  // namespace apo::saving
