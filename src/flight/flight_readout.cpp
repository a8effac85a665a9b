/*
 * Takes a snapshot of the main vessel and turns it into JSON. Of reads the flight state and its
 * vessel once, and ToJson then works from the stored numbers alone, so a readout stays as it was
 * while the flight goes on.
 */
#include "flight/flight_readout.h"

#include <cmath>

#include "flight/flight_world.h"
#include "parts/fleet.h"
#include "parts/resource_group.h"
#include "parts/vessel.h"

namespace apo::parts {

double FuelOf(const Vessel& vessel) {
    double fuel = 0;
    for (const auto& g : vessel.partsManager.resourceGrups)
        if (g->resourceType == Resource::Type::Fuel || g->resourceType == Resource::Type::SolidFuel)
            fuel += g->resourceAmount;
    return fuel;
}

FlightReadout FlightReadout::Of(FlightWorld& world) {
    FlightReadout r;
    // Rounding to microseconds drops binary noise, so 0.30000000000000004 is reported as 0.3.
    r.t = std::round(world.State().sceneTime * 1e6) / 1e6;
    r.vessels = int(world.GetFleet().Vessels().size());
    VesselFlight* main = world.MainFlight();
    const orbits::CelestialBodyData* planet = main ? main->GetVesselPlanet() : nullptr;
    // Without a main flight or planet, only the time and vessel count are filled in.
    if (!main || !planet) return r;
    const orbits::Double3 p = main->GetGlobalPosition();
    const orbits::Double3 v = main->GetGlobalVelocity();
    const double d = p.magnitude2d();
    r.altitude = d - planet->radius;
    r.speed = v.magnitude2d();
    // Projects the velocity on the outward direction: at (0, d) moving at (30, -5) it gives -5. At
    // the centre there is no direction, so it is 0.
    r.verticalSpeed = d > 0 ? (p.x * v.x + p.y * v.y) / d : 0;
    r.mass = main->Mass();
    r.fuel = FuelOf(main->GetVessel());
    r.thrust = main->lastStep.thrust;
    r.state = VesselFlight::StateName(main->state);
    return r;
}

json::Json FlightReadout::ToJson() const {
    json::Json j = json::Json::object();
    j["t"] = t;
    j["altitude"] = altitude;
    j["speed"] = speed;
    j["verticalSpeed"] = verticalSpeed;
    j["mass"] = mass;
    j["fuel"] = fuel;
    j["thrust"] = thrust;
    j["state"] = state;
    j["vessels"] = vessels;
    return j;
}

}  // namespace apo::parts
