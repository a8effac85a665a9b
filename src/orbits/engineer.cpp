/*
 * Builds an orbit from the craft's current state on each call and turns its apsis radii, measured
 * from the body's centre, into heights.
 */
#include "orbits/engineer.h"

#include "orbits/orbit.h"

namespace apo::orbits {

std::array<double, 3> Engineer::GetOrbitData(const std::optional<CraftState>& craft) {
    if (!craft || craft->body == nullptr) return {0, 0, 0};
    Orbit orbit(craft->position, craft->velocity, craft->body);
    return {orbit.apoapsis - craft->body->radius, orbit.periapsis - craft->body->radius,
            orbit.eccentricity};
}

}  // namespace apo::orbits
