// The stock designs do what their names promise when flown as a player flies them: the
// orbiter and the satellite launcher reach a circular orbit with fuel to spare under several
// loose gravity turns, not one tuned schedule. Delta-v is measured, not computed: a design's
// whole delta-v is the speed it gains burning every stage in empty space, and what is left in
// orbit is the rocket equation over what remains in the tanks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flight/ascent_pilot.h"
#include "flight/flight_readout.h"
#include "flight/staging.h"
#include "flight_fixture.h"
#include "orbits/orbit.h"
#include "parts/engine_module.h"
#include "parts/fairing_module.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/throttle.h"
#include "parts/vessel.h"

namespace apo::parts::test {
namespace {

// Exhaust speed of the engines that burn together (uncovered), m/s: thrust over propellant flow.
double ExhaustSpeed(const Vessel& vessel) {
    double thrust = 0, flow = 0;
    for (EngineModule* e : vessel.partsManager.engineModules) {
        if (e->IsCovered()) continue;
        thrust += e->thrust;
        flow += e->consumption.FloatValue();
    }
    return flow > 0 ? thrust / flow : 0;
}

// The rocket equation over the fuel left on board.
double DeltaVLeft(VesselFlight& flight) {
    const double m = flight.Mass();
    const double fuel = FuelOf(flight.GetVessel());
    return m > fuel ? ExhaustSpeed(flight.GetVessel()) * std::log(m / (m - fuel)) : 0;
}

// Every stage burnt in empty space without air, staged at each burn-out: the speed gained.
double MeasuredDeltaV(const std::string& designName) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign(designName));
    world->State().rules.noGravity = true;
    world->State().rules.noDrag = true;
    // Start well clear of the pad.
    const double r = system->Find("Earth")->radius + 200000;
    world->ReCenterOrigin({0, r, 0});
    world->PlaceBodyAt(*world->GetFleet().MainVessel(), {0, r, 0});
    world->SyncFlights();
    Staging staging(*world);
    staging.IgniteEngines();
    SetThrottle(*world->GetFleet().MainVessel(), MakeThrottle(true, 1));
    int cooldown = 0;
    for (int i = 0; i < 200000; ++i) {
        Vessel* main = world->GetFleet().MainVessel();
        if (!main) break;
        if (cooldown > 0) --cooldown;
        if (cooldown == 0 && NeedsStage(*main)) {
            if (!staging.ActivateNextStage()) break;
            cooldown = 25;
        }
        world->Step();
    }
    return world->MainFlight()->GetGlobalVelocity().magnitude2d();
}

struct Ascent {
    const char* name;
    std::vector<std::pair<double, float>> turn;
};

struct Reached {
    bool done = false;
    double seconds = 0, periapsis = 0, apoapsis = 0, eccentricity = 0, deltaVLeft = 0;
    int stages = 0;
    // A fairing opened in orbit, and the craft with a control part still circling after it.
    bool fairingOpened = false, controlInOrbit = false;
};

Reached FlyToOrbit(const std::string& designName, const Ascent& ascent) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign(designName));
    AscentPilot pilot(*world, {ascent.turn, 70000, 60000});
    pilot.Start();
    Reached out;
    for (int i = 0; i < 50 * 900 && pilot.GetPhase() != AscentPilot::Phase::Done; ++i) {
        pilot.BeforeStep();
        world->Step();
    }
    for (int i = 0; i < 50; ++i) {
        pilot.BeforeStep();
        world->Step();
    }
    VesselFlight* main = world->MainFlight();
    if (!main) return out;
    const auto* body = main->GetVesselPlanet();
    const orbits::Orbit orbit(main->GetGlobalPosition(), main->GetGlobalVelocity(), body);
    out.done = pilot.GetPhase() == AscentPilot::Phase::Done;
    out.seconds = world->State().sceneTime;
    out.periapsis = orbit.periapsis - body->radius;
    out.apoapsis = orbit.apoapsis - body->radius;
    out.eccentricity = orbit.eccentricity;
    out.deltaVLeft = DeltaVLeft(*main);
    out.stages = pilot.StagesFired();
    // The player opens the fairing once in orbit; the payload flies on.
    for (Part* p : main->GetVessel().partsManager.parts)
        if (p->GetModule<FairingModule>()) {
            p->UsePart();
            out.fairingOpened = true;
            break;
        }
    for (int i = 0; i < 250; ++i) world->Step();
    if (VesselFlight* after = world->MainFlight()) {
        const orbits::Orbit o(after->GetGlobalPosition(), after->GetGlobalVelocity(), body);
        out.controlInOrbit =
            after->GetVessel().controlAuthority && o.periapsis - body->radius >= 60000;
    }
    return out;
}

// Loose schedules a player might fly: turning early or late, gently or steeply.
const std::vector<Ascent>& Ascents() {
    static const std::vector<Ascent> ascents = {
        {"early and gentle", {{1000, 5}, {10000, 40}, {30000, 75}, {45000, 90}}},
        {"late and steep", {{3000, 5}, {15000, 50}, {30000, 85}}},
        {"straight line to 40 km", {{500, 0}, {40000, 90}}},
        {"quick then flat", {{1000, 10}, {5000, 30}, {15000, 60}, {30000, 80}}},
        {"slow and wide", {{2000, 10}, {20000, 45}, {50000, 90}}},
    };
    return ascents;
}

struct OrbitCase {
    const char* design;
    std::size_t ascent;
};

class StockOrbit : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(StockOrbit, CircleOf60KmWithATenthOfTheDeltaVLeft) {
    const OrbitCase c = GetParam();
    const Ascent& ascent = Ascents()[c.ascent];
    const double total = MeasuredDeltaV(c.design);
    const Reached r = FlyToOrbit(c.design, ascent);
    std::printf(
        "%s, %s: %.0f s, periapsis %.0f m, apoapsis %.0f m, e %.4f, %d stages, "
        "delta-v left %.0f of %.0f m/s (%.1f%%)\n",
        c.design, ascent.name, r.seconds, r.periapsis, r.apoapsis, r.eccentricity, r.stages,
        r.deltaVLeft, total, 100 * r.deltaVLeft / total);
    EXPECT_TRUE(r.done);
    EXPECT_GE(r.periapsis, 60000);
    EXPECT_LT(r.eccentricity, 0.05);
    EXPECT_GE(r.deltaVLeft, 0.1 * total);
    EXPECT_EQ(r.fairingOpened, std::string(c.design) == "satellite_launcher.json");
    EXPECT_TRUE(r.controlInOrbit) << "the payload did not stay in orbit";
}

std::vector<OrbitCase> Cases(const char* design) {
    std::vector<OrbitCase> cases;
    for (std::size_t i = 0; i < Ascents().size(); ++i) cases.push_back({design, i});
    return cases;
}
std::string CaseName(const ::testing::TestParamInfo<OrbitCase>& info) {
    std::string name = Ascents()[info.param.ascent].name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Orbiter, StockOrbit, ::testing::ValuesIn(Cases("orbiter.json")), CaseName);
INSTANTIATE_TEST_SUITE_P(SatelliteLauncher, StockOrbit,
                         ::testing::ValuesIn(Cases("satellite_launcher.json")), CaseName);

}  // namespace
}  // namespace apo::parts::test
