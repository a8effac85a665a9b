#pragma once
// The flight read-out of the main craft's orbit. The vessel code installs a provider of the
// main craft's state; until it does (or while there is no main craft, or it is not flying in
// real time) the read-out is all zeros.

#include <array>
#include <functional>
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
    // Returns the main craft's state while it flies in real time, nullopt otherwise.
    using Provider = std::function<std::optional<CraftState>()>;

    static void SetMainVesselProvider(Provider provider);
    // [apoapsis height, periapsis height, eccentricity] above the body's surface, m; the
    // apoapsis height is +inf for an open orbit.
    static std::array<double, 3> GetOrbitData();
};

}  // namespace apo::orbits
