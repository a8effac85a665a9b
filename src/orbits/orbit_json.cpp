/*
 * Flattens a body or a conic into one JSON object with fixed keys, so a reader finds the same
 * fields whatever the state. Each floating-point field goes through JsonNumber, and links to other
 * bodies are written as names, or as null where the pointer is null.
 */
#include "orbits/orbit_json.h"

#include <cmath>

#include "orbits/celestial_body_data.h"
#include "orbits/orbit.h"

namespace apo::orbits {

json::Json JsonNumber(double value) {
    if (std::isnan(value)) return nullptr;
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

json::Json BodySummaryJson(const CelestialBodyData& body) {
    json::Json o;
    o["bodyName"] = body.bodyName;
    o["type"] = TypeName(body.type);
    // Both arms are wrapped so the conditional has one type and a body without a parent gives a
    // JSON null.
    o["parent"] = body.parentBody ? json::Json(body.parentBody->bodyName) : json::Json(nullptr);
    o["radius"] = JsonNumber(body.radius);
    o["mass"] = JsonNumber(body.mass);
    o["SOI"] = JsonNumber(body.orbitData.SOI);
    o["orbitHeightM"] = JsonNumber(body.orbitData.orbitHeightM());
    o["meanMotion"] = JsonNumber(body.orbitData._meanMotion);
    o["orbitalVelocity"] = JsonNumber(body.orbitData.orbitalVelocity);
    o["minTimewarpHeightKm"] = JsonNumber(body.minTimewarpHeightKm);
    o["hasAtmosphere"] = body.atmosphereData.hasAtmosphere;
    o["atmosphereHeightM"] = JsonNumber(body.atmosphereData.atmosphereHeightM);
    return o;
}

json::Json ConicJson(const Orbit& orbit) {
    json::Json o;
    o["planet"] = orbit.planet ? json::Json(orbit.planet->bodyName) : json::Json(nullptr);
    o["orbitType"] = Orbit::TypeName(orbit.orbitType);
    o["timeIn"] = JsonNumber(orbit.timeIn);
    o["orbitEndTime"] = JsonNumber(orbit.orbitEndTime);
    o["nextPlanet"] =
        orbit.nextPlanet ? json::Json(orbit.nextPlanet->bodyName) : json::Json(nullptr);
    o["stopTimeWarpTime"] = JsonNumber(orbit.stopTimeWarpTime);
    o["eccentricity"] = JsonNumber(orbit.eccentricity);
    o["semiMajorAxis"] = JsonNumber(orbit.semiMajorAxis);
    o["periapsis"] = JsonNumber(orbit.periapsis);
    o["apoapsis"] = JsonNumber(orbit.apoapsis);
    o["argumentOfPeriapsis"] = JsonNumber(orbit.argumentOfPeriapsis);
    o["meanMotion"] = JsonNumber(orbit.meanMotion);
    // A full orbit has 0 here when it does not repeat, being open or reaching beyond the sphere of
    // influence.
    o["period"] = JsonNumber(orbit._period);
    return o;
}

}  // namespace apo::orbits
