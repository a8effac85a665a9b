#include "orbits/orbit_json.h"

#include <cmath>

#include "orbits/celestial_body_data.h"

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

}  // namespace apo::orbits
