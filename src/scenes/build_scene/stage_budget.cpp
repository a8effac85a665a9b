/*
 * Flies a design in a world of its own and measures how each stage burns. StageBudget launches the
 * design, then alternates the flight's staging with BurnStage, which steps the fuel flow directly
 * and lightens the parts in that world, so a later stage starts from what the earlier ones left.
 * The world itself is not stepped here: the figures come from mass, thrust and flow alone.
 */
#include "scenes/build_scene/stage_budget.h"

#include <cmath>

#include "flight/flight_world.h"
#include "flight/staging.h"
#include "orbits/solar_system.h"
#include "parts/engine_module.h"
#include "parts/part.h"
#include "parts/part_database.h"
#include "parts/resource_module.h"
#include "parts/vessel.h"

namespace apo::design {
namespace {

// Burn steps: short enough that an engine running dry mid-step barely matters, long enough
// that the longest burn stays a few thousand steps.
constexpr float kStepSeconds = 0.05f;
constexpr int kMaxSteps = 200000;
constexpr int kMaxStages = 64;

double MassOf(const parts::Vessel& vessel) {
    double mass = 0;
    for (const parts::Part* p : vessel.partsManager.parts) mass += p->mass;
    return mass;
}

// One source that stops flowing rules out the whole engine, even if its other sources still have
// fuel.
bool Burns(const parts::EngineModule& engine) {
    if (!engine.engineOn.boolValue || engine.IsCovered() || engine.thrust <= 0) return false;
    if (engine.resourceSources.empty()) return false;
    for (const parts::FlowModule* f : engine.resourceSources)
        if (f->state != parts::FlowModule::State::Flowing) return false;
    return engine.throttle.FloatValue() > 0;
}

// Burns the main vessel's lit engines at full throttle until none burns.
StageFigures BurnStage(parts::FlightWorld& world, double gravity) {
    StageFigures stage;
    parts::Vessel* main = world.State().mainVessel;
    if (!main) return stage;
    main->throttle = parts::Vessel::Throttle(true, 1);
    for (parts::EngineModule* e : main->partsManager.engineModules)
        e->UpdateEngineThrottle(main->throttle);
    for (int step = 0; step < kMaxSteps; ++step) {
        double thrust = 0, flow = 0;
        // Collected first and stepped after the loop, so every engine's thrust and flow are read
        // before any fuel leaves.
        std::vector<parts::FlowModule*> flows;
        for (parts::EngineModule* e : main->partsManager.engineModules) {
            if (!Burns(*e)) continue;
            thrust += double(e->thrust) * e->throttle.FloatValue();
            for (parts::FlowModule* f : e->resourceSources) {
                flow += f->flowPerSecond.FloatValue();
                flows.push_back(f);
            }
        }
        if (thrust <= 0 || flow <= 0) break;
        const double before = MassOf(*main);
        if (step == 0) stage.thrustToWeight = thrust / (before * gravity);
        for (parts::FlowModule* f : flows) f->FixedStep(kStepSeconds);
        const double after = MassOf(*main);
        // Mass that does not fall ends the burn; the test also keeps zero and NaN out of the
        // logarithm.
        if (!(after > 0) || !(after < before)) break;
        // With thrust 300 and flow 0.1, a step from mass 10 to 9.995 adds 3000 * ln(10 / 9.995),
        // about 1.5 m/s.
        stage.deltaV += thrust / flow * std::log(before / after);
        stage.burnSeconds += kStepSeconds;
    }
    return stage;
}

}  // namespace

std::vector<StageFigures> StageBudget(const BuildSave& design, const parts::PartDatabase& database,
                                      const orbits::SolarSystem& system,
                                      std::string_view launchBody) {
    std::vector<StageFigures> stages;
    parts::FlightWorld world(system, database, std::string(launchBody));
    std::string error;
    if (!world.Launch(design, &error)) return stages;
    const orbits::CelestialBodyData* body = world.LoadedPlanet();
    if (!body || !(body->radius > 0)) return stages;
    // No gravitational constant is applied, so the body's mass has to include it already.
    const double gravity = body->mass / (body->radius * body->radius);
    parts::Staging staging(world);
    for (int n = 0; n < kMaxStages; ++n) {
        if (n == 0)
            staging.IgniteEngines();
        else if (!staging.ActivateNextStage())
            break;
        const StageFigures stage = BurnStage(world, gravity);
        // A stage without a burn is dropped but the loop goes on, so an index in the result can be
        // lower than the firing count.
        if (stage.deltaV > 0) stages.push_back(stage);
    }
    return stages;
}

}  // namespace apo::design
