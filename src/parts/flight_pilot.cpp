/*
 * Flies the main vessel from a plan made of a throttle, stage times and timed headings. Start
 * lights the engines and sets the throttle; BeforeStep then compares the plan with the scene time,
 * fires the stages that are due and writes the turn input. The main vessel is looked up afresh in
 * each method, as staging can split the craft.
 */
#include "parts/flight_pilot.h"

#include <algorithm>
#include <cmath>

#include "game/ref.h"
#include "parts/engine_module.h"
#include "parts/flight_util.h"
#include "parts/flight_world.h"
#include "parts/part.h"
#include "parts/separator_module.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

SeparatorModule* SeparatorOf(const Part* p) {
    for (const auto& m : p->modules)
        if (auto* s = dynamic_cast<SeparatorModule*>(m.get())) return s;
    return nullptr;
}

}  // namespace

FlightPilot::FlightPilot(FlightWorld& world, Plan plan) : world_(world), plan_(std::move(plan)) {
    // BeforeStep walks the stage times with one index and takes the last heading that is due, so
    // both lists must ascend. The stable sort keeps headings of equal time in plan order, and the
    // later one wins.
    std::sort(plan_.stageAt.begin(), plan_.stageAt.end());
    std::stable_sort(plan_.steer.begin(), plan_.steer.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void FlightPilot::Start() {
    IgniteEngines();
    if (Vessel* main = game::Ref::mainVessel)
        SetThrottle(*main, MakeThrottle(true, plan_.throttle));
}

// Covered engines stay off here; they get another chance when ActivateNextStage calls this after a
// separation.
void FlightPilot::IgniteEngines() {
    Vessel* main = game::Ref::mainVessel;
    if (!main) return;
    for (Module* m : main->partsManager.engineModules) {
        auto* e = static_cast<EngineModule*>(m);
        if (!e->engineOn.boolValue && !e->IsCovered()) e->ToggleEngine(false);
    }
}

bool FlightPilot::ActivateNextStage() {
    Vessel* main = game::Ref::mainVessel;
    if (!main) return false;
    // The lowest along the craft's own axis goes first.
    Part* next = nullptr;
    // Not a limit, as the first candidate is taken whatever its height. On a tie the earlier part
    // stays.
    float lowest = 0;
    for (Part* p : main->partsManager.parts) {
        SeparatorModule* s = SeparatorOf(p);
        if (!s || s->separated.boolValue) continue;
        const float y = p->LocalCenterOfMass().y;
        if (!next || y < lowest) {
            next = p;
            lowest = y;
        }
    }
    if (!next) return false;
    next->UsePart();
    IgniteEngines();
    return true;
}

double FlightPilot::Heading() const {
    VesselFlight* main = world_.MainFlight();
    if (!main || !main->GetVessel().Body()) return 0;
    const orbits::Double3 p = main->GetGlobalPosition();
    const double vertical = std::atan2(p.y, p.x) * 57.29577951308232;
    // The craft's own axis is +y, hence the 90. Straight above the body's centre the vertical is
    // 90; a body turned to -10 points at 80, which gives a heading of 10.
    const double up = double(main->GetVessel().Body()->AngleDeg()) + 90.0;
    return DeltaAngle(float(up), float(vertical));
}

void FlightPilot::BeforeStep() {
    const double t = world_.sceneTime;
    while (nextStage_ < plan_.stageAt.size() && plan_.stageAt[nextStage_] <= t + 1e-9) {
        // Advanced whether or not a separator is found, so each planned time is used once; stages
        // due together fire in one call.
        ++nextStage_;
        ActivateNextStage();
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
    // An error of 5 degrees asks for 4 degrees per second; from 10 degrees on the cap of 8 holds.
    const double wantedRate = std::clamp(error * 0.8, -8.0, 8.0);
    const orbits::Double3 p = main->GetGlobalPosition();
    const orbits::Double3 v = main->GetGlobalVelocity();
    // The vertical itself turns as the craft moves around the body: cross product over squared
    // distance, in degrees per second. The lower bound of 1 avoids dividing by zero at the centre.
    const double verticalRate =
        (p.x * v.y - p.y * v.x) / std::max(p.sqrMagnitude2d(), 1.0) * 57.29577951308232;
    const double headingRate = verticalRate - body->AngularVelocityDeg();
    const double u = std::clamp((wantedRate - headingRate) / authority, -1.0, 1.0);
    world_.input.turnAxis = std::fabs(u) < 1e-6 ? 0.0f : float(u);
}

}  // namespace apo::parts
