#pragma once
// The planning marks of the map: the transfer-window bands (a wedge on the departure side's
// orbit where that body must be, an arc on the craft's own orbit where to burn) and the dashed
// closest-approach lines. Vertices are map units under the holder of the body named with
// them; a band is 21 outer/inner vertex pairs (20 quads), outer opaque, inner transparent.

#include <array>
#include <optional>

#include "orbits/celestial_body_data.h"
#include "orbits/closest_approach.h"
#include "orbits/double3.h"
#include "orbits/orbit.h"
#include "orbits/transfer_window.h"

namespace apo::map {

struct Band {
    static constexpr int kPairs = 21;
    std::array<orbits::Double3, 2 * kPairs> vertices;  // even: outer, odd: inner
    const orbits::CelestialBodyData* parent = nullptr;
    float alpha = 1;
};

// The unit band spanning 20 steps of angularSize radians, widthPercent thick.
Band GenerateMeshPlanetTW(float widthPercent, float angularSize);

// The wedge where the first neighbour must be for a Hohmann transfer to reach the second now:
// scaled to the first neighbour's orbit, mirrored when it transfers inwards, turned to the
// phase angle; its alpha rises from 0.05 zoomed in to 0.25 when the view spans that orbit.
std::optional<Band> PlanetMarker(const orbits::TransferWindow::Data& data, double globalTime,
                                 double zoom);

// The burn arc: 0.2 rad of the craft's first conic from the ejection angle on, in the
// direction of motion, between 91.5 % and 100 % of the radius; none when it would leave the
// SOI or rise above 1.35 x periapsis.
std::optional<Band> GenerateMeshOrbitTW(float ejectionAngle, const orbits::Orbit& orbit);
std::optional<Band> OrbitMarker(const orbits::Orbit::Chain& orbits,
                                const orbits::TransferWindow::Data& data, double globalTime);

// A dashed line in map units under markerParent's holder.
struct ApproachLine {
    orbits::Double3 a, b;
    const orbits::CelestialBodyData* parent = nullptr;
    int dashes = 2;
};
std::optional<ApproachLine> ClosestApproachToPlanet(orbits::Orbit::Chain& orbits,
                                                    const orbits::CelestialBodyData* target,
                                                    double globalTime, double zoom);
std::optional<ApproachLine> ClosestApproachToVessel(orbits::Orbit::Chain& orbits,
                                                    orbits::Orbit::Chain& targetOrbits,
                                                    double globalTime, double zoom);

}  // namespace apo::map
