#pragma once
// What each stage of a design can do, worked out by the flight itself: the design is put on
// the launch pad of the launch body in a flight without a window, its engines are ignited and
// its stages fired by the flight's staging, and every stage burns at full throttle through the
// flight's own fuel flow until its engines run dry. A stage's delta-v is the rocket equation
// summed over that burn (exhaust speed = thrust / fuel flow of the engines burning, masses as
// the parts' fuel leaves them); its thrust-to-weight ratio is the stage's thrust over its
// weight at the launch body's surface when it lights.

#include <string>
#include <string_view>
#include <vector>

#include "design/build_save.h"

namespace apo::orbits {
class SolarSystem;
}
namespace apo::parts {
class PartDatabase;
}

namespace apo::design {

struct StageFigures {
    double deltaV = 0;          // m/s
    double thrustToWeight = 0;  // at the launch body's surface, at ignition
    double burnSeconds = 0;     // at full throttle
};

// The stages that burn, in firing order (a stage whose engines have no fuel is left out);
// empty when the design does not launch or nothing in it burns.
std::vector<StageFigures> StageBudget(const BuildSave& design, const parts::PartDatabase& database,
                                      const orbits::SolarSystem& system,
                                      std::string_view launchBody);

}  // namespace apo::design
