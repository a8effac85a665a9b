#pragma once
// The flight read-out of the main craft's orbit: all zeros while there is no main craft or it
// is not flying in real time.

#include <array>
#include <optional>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"

namespace apo::orbits {

struct Engineer {
    struct CraftState {
        Double3 position;  // global: position offset + the rigid body's world centre of mass
        Double3 velocity;  // global velocity
        const CelestialBodyData* body = nullptr;
    };

    // [apoapsis height, periapsis height, eccentricity] above the body's surface, m; the
    // apoapsis height is +inf for an open orbit.
    static std::array<double, 3> GetOrbitData(const std::optional<CraftState>& craft);
};

}  // namespace apo::orbits
