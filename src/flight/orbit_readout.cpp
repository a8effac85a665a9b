/*
 * Picks the source of a vessel's orbit figures by its flight state, then reduces the chosen conic
 * to heights above the planet's radius. A default result, with `known` false, stands for no conic.
 */
#include "flight/orbit_readout.h"

#include <cmath>

#include "flight/vessel_lifecycle.h"
#include "orbits/celestial_body_data.h"
#include "orbits/orbit.h"

namespace apo::parts {
namespace {

OrbitFigures FiguresOf(const orbits::Orbit& orbit) {
    OrbitFigures f;
    if (!orbit.planet) return f;
    f.apoapsisHeight = orbit.apoapsis - orbit.planet->radius;
    f.periapsisHeight = orbit.periapsis - orbit.planet->radius;
    f.eccentricity = orbit.eccentricity;
    // An open orbit has no apoapsis; anything else that is not a number is not shown.
    const bool apoapsisOk = std::isfinite(f.apoapsisHeight) || f.apoapsisHeight > 0;
    // Plus infinity passes the apoapsis test through its second half, while NaN and minus infinity
    // fail both halves.
    f.known = apoapsisOk && std::isfinite(f.periapsisHeight) && std::isfinite(f.eccentricity);
    return f;
}

}  // namespace

OrbitFigures OrbitFiguresOf(VesselFlight& flight, const FlightRules& rules) {
    using State = VesselFlight::State;
    switch (flight.state) {
        case State::OnRails:
        case State::OnRailsUnloaded:
            // The front of the chain is the conic being flown now.
            if (!flight.orbits.empty()) return FiguresOf(flight.orbits.front());
            return {};
        case State::Stationary:
        case State::StationaryUnloaded:
            // At rest the zeros are real figures, so `known` is true.
            return {true, 0, 0, 0};
        case State::RealTime:
            break;
    }
    if (rules.noGravity) return {};
    const orbits::CelestialBodyData* body = flight.GetVesselPlanet();
    if (!body) return {};
    // A throwaway conic: the flight's own chain is left untouched.
    const orbits::Orbit orbit(flight.GetGlobalPosition(), flight.GetGlobalVelocity(), body);
    return FiguresOf(orbit);
}

}  // namespace apo::parts
