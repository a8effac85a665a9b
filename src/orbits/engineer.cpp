#include "orbits/engineer.h"

#include "orbits/orbit.h"

namespace apo::orbits {

namespace {

Engineer::Provider& MainVesselProvider() {
    static Engineer::Provider provider;
    return provider;
}

}  // namespace

void Engineer::SetMainVesselProvider(Provider provider) {
    MainVesselProvider() = std::move(provider);
}

std::array<double, 3> Engineer::GetOrbitData() {
    std::array<double, 3> result{0, 0, 0};
    const Provider& provider = MainVesselProvider();
    if (!provider) return result;
    std::optional<CraftState> state = provider();
    if (!state || state->body == nullptr) return result;
    Orbit orbit(state->position, state->velocity, state->body);
    result = {orbit.apoapsis - state->body->radius, orbit.periapsis - state->body->radius,
              orbit.eccentricity};
    return result;
}

}  // namespace apo::orbits
