#pragma once
// Aerodynamic drag: the exposed drag surfaces of a part (its definition's surfaces less what
// neighbours cover, none inside a fairing), the air density at a height, and the one drag
// force a vessel feels, opposite to its velocity, at its drag-weighted centre of drag.
// Areas in square metres (grid units), density in the body's own unit so that the force is
// |v|^2 * density * area in kN.

#include <cmath>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"
#include "parts/build_bridge.h"

namespace apo::parts {

class Part;
class PartsManager;

struct ActiveDragSurface {
    bool point = false;
    float angleRad = NAN;  // after the part's orientation; not a number for point surfaces
    float size = 0;        // exposed area

    ActiveDragSurface() = default;
    ActiveDragSurface(const PartData::DragSurface& dragSurface, const Orientation& orientation,
                      float coveredArea);
};

// One entry per attachment surface: the covered length the part's joints put on it.
std::vector<float> GetSurfacesCoveredAmount(const Part& part);
// The part's exposed surfaces for those covered amounts; none when the part sits in a fairing.
std::vector<ActiveDragSurface> UpdateDragSurfaces(const Part& part,
                                                  const std::vector<float>& surfaceCoverAmount);
inline std::vector<ActiveDragSurface> CurrentDragSurfaces(const Part& part) {
    return UpdateDragSurfaces(part, GetSurfacesCoveredAmount(part));
}

// Area facing the flow, before the part's multiplier. rot is the body's turn + 90 degrees, in
// radians; velocityAngle the flow's direction, radians.
float ExposedArea(const std::vector<ActiveDragSurface>& surfaces, float velocityAngle, float rot);

// True when the body-frame point lies in an area of one of the vessel's fairings, edges
// included.
bool InsideFairing(const PartsManager& partsManager, Vec2 localPosition);

// Air density at a height above the body's radius; 0 without an atmosphere or above it.
double AtmosphereDensity(const orbits::CelestialBodyData& planet, double height);

struct DragResult {
    double dragSum = 0;  // area x multiplier, m^2
    Vec2 centerOfDrag;   // body frame
    Vec2 force;          // world, kN
    bool applied = false;
};

// The vessel's drag this step, applied to its body. posToPlanet is the vessel's global position
// relative to the planet; globalVelocity its global velocity; dt the step (the drag impulse
// never exceeds what stops the vessel against the air).
DragResult ApplyDragForce(PartsManager& partsManager, const orbits::CelestialBodyData& planet,
                          const orbits::Double3& posToPlanet, const orbits::Double3& globalVelocity,
                          float dt);

}  // namespace apo::parts
