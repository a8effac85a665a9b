/*
 * Tests a saved floating origin against the main craft's position before a load reuses it.
 */
#include "saving/saved_origin.h"

#include <cmath>

namespace apo::saving {

bool UsableSavedOrigin(const orbits::Double3& savedOrigin, const orbits::Double3& mainPosition) {
    auto wholeKilometres = [](double c) { return std::isfinite(c) && std::fmod(c, 1000) == 0; };
    // A NaN craft coordinate fails too, since the comparison is then false.
    auto near = [](double origin, double craft) { return std::fabs(craft - origin) <= 1000; };
    return wholeKilometres(savedOrigin.x) && wholeKilometres(savedOrigin.y) && savedOrigin.z == 0 &&
           near(savedOrigin.x, mainPosition.x) && near(savedOrigin.y, mainPosition.y);
}

}  // namespace apo::saving
