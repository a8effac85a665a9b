#include "flight/ascent_pilot.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "flight/heading_hold.h"
#include "orbits/orbit.h"
#include "parts/engine_module.h"
#include "parts/part.h"
#include "parts/separator_module.h"
#include "parts/throttle.h"
#include "parts/vessel.h"

namespace apo::parts {

namespace {
// Steps between two stage presses, so that a dropped stage is clear before the next one.
constexpr int kStageCooldownSteps = 25;
}  // namespace

const char* AscentPhaseName(AscentPilot::Phase phase) {
    switch (phase) {
        case AscentPilot::Phase::Climb:
            return "Climb";
        case AscentPilot::Phase::Coast:
            return "Coast";
        case AscentPilot::Phase::Circularise:
            return "Circularise";
        case AscentPilot::Phase::Done:
            return "Done";
    }
    return "Done";
}

AscentPilot::AscentPilot(FlightWorld& world, Plan plan)
    : world_(world), plan_(std::move(plan)), staging_(world) {
    std::stable_sort(plan_.turn.begin(), plan_.turn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

double AscentPilot::ScheduledHeading(double height) const {
    if (plan_.turn.empty()) return 0;
    if (height <= plan_.turn.front().first) return plan_.turn.front().second;
    for (std::size_t i = 1; i < plan_.turn.size(); ++i) {
        const auto& [h1, a1] = plan_.turn[i];
        const auto& [h0, a0] = plan_.turn[i - 1];
        if (height <= h1) return a0 + (a1 - a0) * (height - h0) / std::max(h1 - h0, 1e-9);
    }
    return plan_.turn.back().second;
}

void AscentPilot::Start() {
    staging_.IgniteEngines();
    SetThrottleOn(true);
}

void AscentPilot::SetThrottleOn(bool on) {
    if (Vessel* main = world_.State().mainVessel) SetThrottle(*main, MakeThrottle(on, 1));
}

bool NeedsStage(const Vessel& vessel) {
    bool burning = false, spent = false;
    for (EngineModule* e : vessel.partsManager.engineModules) {
        if (e->IsCovered()) continue;
        (e->engineOn.boolValue ? burning : spent) = true;
    }
    if (!burning) return true;
    if (!spent) return false;
    // Burnt-out boosters on side separators go while the core burns on; the stage control
    // fires the lowest separator, so only when that is one of theirs.
    const Part* lowest = nullptr;
    for (Part* p : vessel.partsManager.parts) {
        const SeparatorModule* s = p->GetModule<SeparatorModule>();
        if (!s || s->separated.boolValue) continue;
        if (!lowest || p->LocalCenterOfMass().y < lowest->LocalCenterOfMass().y) lowest = p;
    }
    return lowest && !lowest->GetModule<SeparatorModule>()->leftHalfTemplate.empty();
}

double AscentPilot::AvailableThrust() const {
    Vessel* main = world_.State().mainVessel;
    double thrust = 0;
    if (main)
        for (EngineModule* e : main->partsManager.engineModules)
            if (e->engineOn.boolValue && !e->IsCovered()) thrust += e->thrust;
    return thrust;
}

void AscentPilot::BeforeStep() {
    world_.input.turnAxis = 0;
    VesselFlight* main = world_.MainFlight();
    const orbits::CelestialBodyData* body = main ? main->GetVesselPlanet() : nullptr;
    if (!main || !body || phase_ == Phase::Done) return;
    const orbits::Double3 p = main->GetGlobalPosition();
    const orbits::Double3 v = main->GetGlobalVelocity();
    const double r = p.magnitude2d();
    const double height = r - body->radius;
    const double verticalSpeed = r > 0 ? (p.x * v.x + p.y * v.y) / r : 0;
    const orbits::Orbit orbit(p, v, body);
    const bool bound = std::isfinite(orbit.apoapsis) && orbit.apoapsis > 0;
    const double apoapsis = bound ? orbit.apoapsis - body->radius : INFINITY;
    const double periapsis = orbit.periapsis - body->radius;
    const double airTop =
        body->atmosphereData.hasAtmosphere ? double(body->atmosphereData.atmosphereHeightM) : 0.0;

    if (stageCooldown_ > 0) --stageCooldown_;
    const bool burning = phase_ == Phase::Climb || phase_ == Phase::Circularise;
    if (burning && stageCooldown_ == 0 && NeedsStage(main->GetVessel())) {
        if (staging_.ActivateNextStage()) ++stagesFired_;
        stageCooldown_ = kStageCooldownSteps;
    }

    double heading = 90;
    switch (phase_) {
        case Phase::Climb:
            // A weak stage that starts to fall short of the apoapsis gets its nose raised.
            heading = std::min(ScheduledHeading(height),
                               90 - std::clamp((60 - verticalSpeed) * 0.5, 0.0, 45.0));
            if (apoapsis >= plan_.apoapsis) {
                phase_ = Phase::Coast;
                SetThrottleOn(false);
            }
            break;
        case Phase::Coast: {
            // The air still brakes low down: top the apoapsis up again, as a player would.
            if (height < airTop && apoapsis < plan_.apoapsis * 0.99) {
                phase_ = Phase::Climb;
                SetThrottleOn(true);
                break;
            }
            // Light up when the apoapsis is half the burn away (seconds to it by the fall
            // of the vertical speed, burn time by the speed a circle there needs).
            const double mu = body->mass;
            const double ra = orbit.apoapsis;
            const double a = orbit.semiMajorAxis;
            const double atApoapsis = std::sqrt(std::max(mu * (2 / ra - 1 / a), 0.0));
            const double needed = std::sqrt(mu / ra) - atApoapsis;
            const double accel = AvailableThrust() / std::max(main->Mass(), 1e-3);
            const double burnSeconds = accel > 0 ? needed / accel : 0;
            const double gravity = mu / (r * r);
            const double toApoapsis = verticalSpeed / gravity;
            if (height > airTop && toApoapsis <= burnSeconds / 2 + 1) {
                phase_ = Phase::Circularise;
                SetThrottleOn(true);
            }
            break;
        }
        case Phase::Circularise:
            // Along the horizon, nosing down while still rising and up while falling.
            heading = 90 + std::clamp(verticalSpeed * 0.5, -20.0, 20.0);
            if (periapsis >= plan_.periapsis) {
                phase_ = Phase::Done;
                SetThrottleOn(false);
            }
            break;
        case Phase::Done:
            break;
    }
    world_.input.turnAxis = TurnInputTowards(world_, heading);
}

}  // namespace apo::parts
