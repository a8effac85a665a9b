/*
 * Turns a wanted heading into turn input in two stages: the heading error sets a wanted turn rate,
 * and the gap between that rate and the present one sets the input. Both functions read the main
 * vessel afresh and keep nothing between calls, so the input has to be computed again as the craft
 * turns.
 */
#include "flight/heading_hold.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "parts/flight_util.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts {

namespace {
constexpr double kDegPerRad = 57.29577951308232;
}

double MainHeading(const FlightWorld& world) {
    VesselFlight* main = world.MainFlight();
    if (!main || !main->GetVessel().Body()) return 0;
    const orbits::Double3 p = main->GetGlobalPosition();
    const double vertical = std::atan2(p.y, p.x) * kDegPerRad;
    const double up = double(main->GetVessel().Body()->AngleDeg()) + 90.0;
    return DeltaAngle(float(up), float(vertical));
}

float TurnInputTowards(const FlightWorld& world, double heading) {
    VesselFlight* main = world.MainFlight();
    if (!main || !main->GetVessel().Body()) return 0;
    physics::Body* body = main->GetVessel().Body();
    const float authority =
        body->Mass() > 0 ? main->GetVessel().partsManager.torque / body->Mass() : 0.0f;
    // Guards the division below; written negated so that a NaN also gives no input.
    if (!(authority > 0)) return 0;
    const double error = DeltaAngle(float(MainHeading(world)), float(heading));
    // An error of 5 degrees asks for 4 degrees per second; from 10 degrees on the rate stays at 8.
    const double wantedRate = std::clamp(error * 0.8, -8.0, 8.0);
    // The local vertical turns as the craft moves round the body.
    const orbits::Double3 p = main->GetGlobalPosition();
    const orbits::Double3 v = main->GetGlobalVelocity();
    const double verticalRate =
        (p.x * v.y - p.y * v.x) / std::max(p.sqrMagnitude2d(), 1.0) * kDegPerRad;
    // The body's angle grows anticlockwise and headings clockwise, hence the minus.
    const double headingRate = verticalRate - body->AngularVelocityDeg();
    const double u = std::clamp((wantedRate - headingRate) / authority, -1.0, 1.0);
    return std::fabs(u) < 1e-6 ? 0.0f : float(u);
}

}  // namespace apo::parts
