#include "flight/flight_pilot.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "parts/flight_util.h"
#include "parts/part.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts {
FlightPilot::FlightPilot(FlightWorld& world, Plan plan)
    : world_(world), plan_(std::move(plan)), staging_(world) {
    std::sort(plan_.stageAt.begin(), plan_.stageAt.end());
    std::stable_sort(plan_.steer.begin(), plan_.steer.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void FlightPilot::Start() {
    staging_.IgniteEngines();
    if (Vessel* main = world_.State().mainVessel)
        SetThrottle(*main, MakeThrottle(true, plan_.throttle));
}

double FlightPilot::Heading() const {
    VesselFlight* main = world_.MainFlight();
    if (!main || !main->GetVessel().Body()) return 0;
    const orbits::Double3 p = main->GetGlobalPosition();
    const double vertical = std::atan2(p.y, p.x) * 57.29577951308232;
    const double up = double(main->GetVessel().Body()->AngleDeg()) + 90.0;
    return DeltaAngle(float(up), float(vertical));
}

void FlightPilot::BeforeStep() {
    const double t = world_.State().sceneTime;
    while (nextStage_ < plan_.stageAt.size() && plan_.stageAt[nextStage_] <= t + 1e-9) {
        ++nextStage_;
        staging_.ActivateNextStage();
    }
    world_.input.turnAxis = 0;
    const std::pair<double, float>* target = nullptr;
    for (const auto& s : plan_.steer)
        if (s.first <= t + 1e-9) target = &s;
    VesselFlight* main = world_.MainFlight();
    if (!target || !main || !main->GetVessel().Body()) return;
    physics::Body* body = main->GetVessel().Body();
    const float authority =
        body->Mass() > 0 ? main->GetVessel().partsManager.torque / body->Mass() : 0.0f;
    if (!(authority > 0)) return;
    // Turn towards the heading at a rate that falls off near it, within the wheels' reach.
    const double error = DeltaAngle(float(Heading()), target->second);
    const double wantedRate = std::clamp(error * 0.8, -8.0, 8.0);
    const orbits::Double3 p = main->GetGlobalPosition();
    const orbits::Double3 v = main->GetGlobalVelocity();
    const double verticalRate =
        (p.x * v.y - p.y * v.x) / std::max(p.sqrMagnitude2d(), 1.0) * 57.29577951308232;
    const double headingRate = verticalRate - body->AngularVelocityDeg();
    const double u = std::clamp((wantedRate - headingRate) / authority, -1.0, 1.0);
    world_.input.turnAxis = std::fabs(u) < 1e-6 ? 0.0f : float(u);
}

}  // namespace apo::parts
