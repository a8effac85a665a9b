#pragma once
// Closest approach of a craft's predicted conics to a body or to another craft, for the map's
// dashed line. Positions are metres relative to the centre of the body the line hangs under;
// the map converts them to map units (m / 10000) with SetLine.

#include <optional>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"
#include "orbits/orbit.h"

namespace apo::orbits {

struct ClosestApproach {
    struct Line {
        Double3 posA;
        Double3 posB;
        const CelestialBodyData* markerParent = nullptr;  // whose map holder the line is under
    };

    // nullopt when no line is drawn.
    static std::optional<Line> DrawClosestApproachPlanet(Orbit::Chain& orbits,
                                                         const CelestialBodyData* targetPlanet,
                                                         double globalTime);
    static std::optional<Line> DrawClosestApproachVessel(Orbit::Chain& orbits,
                                                         Orbit::Chain& targetOrbits,
                                                         double globalTime);
    static std::optional<Line> CalculateClosestApproach(Orbit& orbit,
                                                        const CelestialBodyData* targetPlanet,
                                                        double globalTime);
    static std::optional<Line> CalculateClosestApproach(Orbit& orbitA, Orbit& orbitB, double time);
    static double GetIntersectTrueAnomalyGlobal(Orbit& orbitA, Orbit& orbitB, double time,
                                                int maxIterations);
    static double GetDistanceSqrtAtHeight(Orbit& orbitA, Orbit& orbitB, double time,
                                          double globalTrueAnomaly);

    // The line in map units and its dash repetition, which keeps dashes the same size on
    // screen at camera distance `zoom`.
    struct LineGeometry {
        Vector3f pointA, pointB;
        Vector2f dashRepeat;
    };
    static LineGeometry SetLine(const Double3& posA, const Double3& posB, double zoom);
};

}  // namespace apo::orbits
