/*
 * Turns a timed plan into player inputs. Start ignites the engines and sets the lever, then
 * BeforeStep must run ahead of each physics step, because it compares the plan with the scene time
 * and leaves the turn input for that step.
 */
#include "flight/flight_pilot.h"

#include <algorithm>

#include "flight/flight_world.h"
#include "flight/heading_hold.h"
#include "parts/part.h"
#include "parts/throttle.h"
#include "parts/vessel.h"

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
    return MainHeading(world_);
}

void FlightPilot::BeforeStep() {
    const double t = world_.State().sceneTime;
    // The small tolerance lets a stage planned for 0.3 s fire when the clock reads a hair less.
    // Entries that fall due together all fire in this call.
    while (nextStage_ < plan_.stageAt.size() && plan_.stageAt[nextStage_] <= t + 1e-9) {
        ++nextStage_;
        staging_.ActivateNextStage();
    }
    world_.input.turnAxis = 0;
    const std::pair<double, float>* target = nullptr;
    // The list is sorted by time, so the last match is the latest heading due.
    for (const auto& s : plan_.steer)
        if (s.first <= t + 1e-9) target = &s;
    if (target) world_.input.turnAxis = TurnInputTowards(world_, target->second);
}

}  // namespace apo::parts
