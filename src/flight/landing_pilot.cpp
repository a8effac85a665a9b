#include "flight/landing_pilot.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "flight/heading_hold.h"
#include "parts/engine_module.h"
#include "parts/landing_leg_module.h"
#include "parts/move_module.h"
#include "parts/part.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts {

namespace {
constexpr double kDegPerRad = 57.29577951308232;
// Steps standing still on the ground before the pilot calls it landed.
constexpr int kStandSteps = 10;
// Per second: how fast the descent rate shrinks with the height near the ground.
constexpr double kSettle = 0.2;
}  // namespace

LandingPilot::LandingPilot(FlightWorld& world, Plan plan)
    : world_(world), plan_(plan), staging_(world) {}

void LandingPilot::SetLever(bool on, float raw) {
    if (Vessel* main = world_.State().mainVessel) SetThrottle(*main, MakeThrottle(on, raw));
}

void LandingPilot::Start() {
    Vessel* main = world_.State().mainVessel;
    if (!main) return;
    for (Part* p : main->partsManager.parts)
        if (auto* leg = p->GetModule<LandingLegModule>();
            leg && leg->moveModule && leg->moveModule->targetTime.FloatValue() == leg->closed)
            p->UsePart();
    staging_.IgniteEngines();
    SetLever(true, 0);
}

void LandingPilot::BeforeStep() {
    world_.input.turnAxis = 0;
    VesselFlight* main = world_.MainFlight();
    const orbits::CelestialBodyData* body = main ? main->GetVesselPlanet() : nullptr;
    if (!main || !body || !main->GetVessel().Body()) return;
    if (phase_ == Phase::Landed) return;

    const orbits::Double3 p = main->GetGlobalPosition();
    const orbits::Double3 v = main->GetGlobalVelocity();
    const double r = std::max(p.magnitude2d(), 1.0);
    const double up[2] = {p.x / r, p.y / r};
    const double along[2] = {up[1], -up[0]};  // clockwise along the ground
    const double vUp = v.x * up[0] + v.y * up[1];
    const double vAlong = v.x * along[0] + v.y * along[1];
    const double height =
        r - body->radius - world_.TerrainHeightAt(*body, std::atan2(p.y, p.x) * kDegPerRad);
    const double gravity = body->mass / (r * r);

    double thrust = 0;
    for (EngineModule* e : main->GetVessel().partsManager.engineModules)
        if (e->engineOn.boolValue && !e->IsCovered()) thrust += e->thrust;
    const double mass = std::max(main->Mass(), 1e-3);
    const double maxAccel = thrust / mass;

    const double clearance = std::max(height - plan_.standingHeight - 2, 0.0);
    if (main->OnSurface() && std::fabs(vUp) < 0.3 && std::fabs(vAlong) < 0.3) {
        if (++stillSteps_ >= kStandSteps) {
            phase_ = Phase::Landed;
            SetLever(false, 0);
            return;
        }
    } else {
        stillSteps_ = 0;
    }

    // The descent rate that still stops in time with a share of the braking to spare.
    const double braking = std::max((maxAccel - gravity) * plan_.brakingShare, 0.1);
    // Slowing steadily high up, and in proportion to the height over the last stretch (where
    // a steady braking would ask for ever finer control).
    const double wantedUp =
        -(plan_.touchdownSpeed + std::min(std::sqrt(2 * braking * clearance), kSettle * clearance));
    double aUp = (wantedUp - vUp) * 2.0 + gravity;
    double aAlong = -vAlong * 0.6;
    // Upright near the ground: legs first.
    const double maxTilt = clearance < 20 ? 5.0 : 75.0;
    aUp = std::max(aUp, 0.0);
    // Tilted only as far as the braking along the ground asks against gravity's pull: upright
    // when nothing needs braking, even while falling freely.
    double tilt = std::atan2(aAlong, std::max(aUp, gravity)) * kDegPerRad;
    double accel = std::hypot(aUp, aAlong);
    if (std::fabs(tilt) > maxTilt) {
        tilt = std::copysign(maxTilt, tilt);
        accel = aUp / std::cos(maxTilt / kDegPerRad);
        // High up, as much as the wanted braking along the ground needs too; near the ground
        // only the climb counts, and the small tilt brakes what it can.
        if (maxTilt > 45)
            accel = std::max(accel, std::fabs(aAlong) / std::sin(maxTilt / kDegPerRad));
    }
    // Thrust only as far as the craft points where it should.
    const double error = std::fabs(tilt - MainHeading(world_));
    const double share = error < 30 ? std::cos(error / kDegPerRad) : 0.0;
    const double effective = maxAccel > 0 ? std::clamp(accel / maxAccel * share, 0.0, 1.0) : 0;
    // The lever's position for that effective throttle.
    SetLever(true, float(std::pow(effective, 1 / 1.6)));
    world_.input.turnAxis = TurnInputTowards(world_, tilt);
}

}  // namespace apo::parts
