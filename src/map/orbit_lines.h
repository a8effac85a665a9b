#pragma once
// The lines of the map: a craft's chain of conics as an orbit lines pack (one closed ellipse
// and up to three point-by-point arcs for escaping and encountering conics) and the circular
// orbits of the bodies. Points are map units (m / 10000) relative to the centre of the body
// the line hangs under, in double so that they lie on their conic; the drawing converts them
// to the map's frame. Each line fades from its start alpha to its end alpha along its points.

#include <array>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"
#include "orbits/orbit.h"

namespace apo::map {

struct OrbitLine {
    bool shown = false;
    const orbits::CelestialBodyData* body = nullptr;  // whose holder the line hangs under
    std::vector<orbits::Double3> points;
    float startAlpha = 0.2f;
    float endAlpha = 0.2f;
};

struct OrbitLinesPack {
    bool hidden = true;
    OrbitLine elliptical;
    std::array<OrbitLine, 3> procedual;

    void HideAll();
};

// Points of the drawn closed ellipse and of an arc.
inline constexpr int kEllipseResolution = 200;
inline constexpr int kArcResolution = 200;

// Draws a chain into the pack (the first three conics); an empty chain hides everything.
void CalculateOrbitLines(OrbitLinesPack& pack, orbits::Orbit::Chain& orbits, double globalTime);

// resolution + 1 points from one true anomaly towards the other (the span taken modulo a turn
// with the sign of to - from), in map units; points past a hyperbola's asymptote (no positive
// radius) are left out.
std::vector<orbits::Double3> ConicArc(const orbits::Orbit& orbit, double fromTrueAnomaly,
                                      double toTrueAnomaly, int resolution);
// The whole closed conic from eccentric anomaly startE, drawn against the motion (a closed
// loop: the last point is the first).
std::vector<orbits::Double3> ConicEllipse(const orbits::Orbit& orbit, double startE,
                                          int resolution);

// A body's circular orbit around its parent, map units relative to the parent: the first
// point at the body, the line running back along its path, so its fading end trails it.
std::vector<orbits::Double3> BodyOrbitLine(const orbits::CelestialBodyData& body, double globalTime,
                                           int resolution);
// The body's angle around its parent (radians), reduced in double so long games keep it exact.
double BodyAngle(const orbits::CelestialBodyData& body, double globalTime);

}  // namespace apo::map
