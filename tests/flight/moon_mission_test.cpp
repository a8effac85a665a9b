// The stock moon lander carries enough to land on the Moon and come back. The budget sets the
// delta-v map of the Earth and Moon, worked out from the bodies' own data by vis-viva, against
// what the lander has left once a loose gravity turn has put it in a 60 km Earth orbit (the
// rocket equation over each stage's fuel). The landing is flown: the top stage from a 10 km Moon
// orbit down onto its legs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flight/ascent_pilot.h"
#include "flight/flight_readout.h"
#include "flight/heading_hold.h"
#include "flight/landing_pilot.h"
#include "flight_fixture.h"
#include "orbits/orbit.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/resource_module.h"
#include "parts/separator_module.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

constexpr double kLowEarthOrbit = 60000;
constexpr double kLowMoonOrbit = 10000;

double CircleSpeed(double mu, double r) {
    return std::sqrt(mu / r);
}
double VisViva(double mu, double r, double a) {
    return std::sqrt(mu * (2 / r - 1 / a));
}

// The burns of a trip from a low Earth orbit to the Moon's surface and back to the air.
struct DeltaVMap {
    double transfer = 0;   // low Earth orbit onto a transfer reaching the Moon's orbit
    double capture = 0;    // into a low Moon orbit
    double landing = 0;    // low Moon orbit to the ground: at most its speed plus a fall's
    double returning = 0;  // low Moon orbit back onto the transfer (as the capture, reversed)
};

DeltaVMap MapOf(const orbits::SolarSystem& system) {
    const auto* earth = system.Find("Earth");
    const auto* moon = system.Find("Moon");
    const double r1 = earth->radius + kLowEarthOrbit;
    const double r2 = moon->orbitData.orbitHeightM();
    const double a = (r1 + r2) / 2;
    DeltaVMap m;
    m.transfer = VisViva(earth->mass, r1, a) - CircleSpeed(earth->mass, r1);
    const double arrival =
        std::fabs(std::fabs(moon->orbitData.orbitalVelocity) - VisViva(earth->mass, r2, a));
    const double rl = moon->radius + kLowMoonOrbit;
    m.capture = std::sqrt(arrival * arrival + 2 * moon->mass / rl) - CircleSpeed(moon->mass, rl);
    // The orbit's speed and a fall's from its height, and a fifth more for the gravity a
    // gentle descent fights while it brakes.
    m.landing =
        1.2 * (CircleSpeed(moon->mass, rl) + std::sqrt(2 * moon->surfaceGravity * kLowMoonOrbit));
    m.returning = m.capture;
    return m;
}

// The parts above the highest separator that has not fired: the top stage.
std::vector<Part*> TopStage(const Vessel& vessel) {
    float top = -1e9f;
    for (Part* p : vessel.partsManager.parts)
        if (auto* s = p->GetModule<SeparatorModule>(); s && !s->separated.boolValue)
            top = std::max(top, p->LocalCenterOfMass().y);
    std::vector<Part*> out;
    for (Part* p : vessel.partsManager.parts)
        if (p->LocalCenterOfMass().y > top) out.push_back(p);
    return out;
}

double FuelIn(const std::vector<Part*>& parts) {
    double fuel = 0;
    for (Part* p : parts)
        if (ResourceModule* r = p->GetResourceModule();
            r && r->resourceType == Resource::Type::Fuel)
            fuel += r->resourceAmount.FloatValue();
    return fuel;
}

double MassOf(const std::vector<Part*>& parts) {
    double m = 0;
    for (Part* p : parts) m += p->mass;
    return m;
}

// Thrust over propellant flow of the engines among the parts; covered ones too when asked.
double ExhaustSpeed(const std::vector<Part*>& parts, bool covered) {
    double thrust = 0, flow = 0;
    for (Part* p : parts)
        if (auto* e = p->GetModule<EngineModule>(); e && (covered || !e->IsCovered())) {
            thrust += e->thrust;
            flow += e->consumption.FloatValue();
        }
    return flow > 0 ? thrust / flow : 0;
}

// The top stage alone: the parts of the moon lander above its last separator.
design::BuildSave LanderTop() {
    design::BuildSave full = StockDesign("moon_lander.json");
    float separator = -1e9f;
    for (const auto& p : full.parts)
        if (p.partName == "SeparatorStack") separator = std::max(separator, p.position.y);
    design::BuildSave top = full;
    top.parts.clear();
    for (const auto& p : full.parts)
        if (p.position.y > separator) top.parts.push_back(p);
    return top;
}

struct Landed {
    bool landed = false, intact = false;
    double touchdown = 0, heading = 0, deltaVUsed = 0, deltaVLeft = 0;
};

// From a circle 10 km over the Moon's plain sphere, the landing pilot brings the top stage down.
Landed LandFromLowMoonOrbit() {
    auto system = StockSystem();
    const auto* moon = system->Find("Moon");
    FlightWorld world(*system, StockParts(), "Moon");
    std::string error;
    Vessel* lander = world.Launch(LanderTop(), &error);
    Landed out;
    if (!lander) {
        ADD_FAILURE() << error;
        return out;
    }
    const std::size_t parts = lander->partsManager.parts.size();
    const double r = moon->radius + kLowMoonOrbit;
    world.ReCenterOrigin({0, r, 0});
    world.PlaceBodyAt(*lander, {0, r, 0});
    lander->Body()->SetLinearVelocity({float(CircleSpeed(moon->mass, r)), 0});
    world.SyncFlights();
    const std::vector<Part*> all = lander->partsManager.parts;
    const double ve = ExhaustSpeed(all, true);
    const double m0 = world.MainFlight()->Mass();
    LandingPilot pilot(world, {});
    pilot.Start();
    double lastSpeed = 0;
    for (int i = 0; i < 50 * 900 && pilot.GetPhase() != LandingPilot::Phase::Landed; ++i) {
        VesselFlight* f = world.MainFlight();
        if (!f) break;
        const double speed = f->GetGlobalVelocity().magnitude2d();
        pilot.BeforeStep();
        world.Step();
        if (out.touchdown == 0 && world.TouchesGround(f->GetVessel())) out.touchdown = lastSpeed;
        lastSpeed = speed;
    }
    for (int i = 0; i < 150; ++i) world.Step();  // it stays standing
    VesselFlight* f = world.MainFlight();
    if (!f) return out;
    out.landed = pilot.GetPhase() == LandingPilot::Phase::Landed && f->OnSurface() &&
                 f->GetGlobalVelocity().magnitude2d() < 0.2;
    out.intact =
        world.GetFleet().Vessels().size() == 1 && f->GetVessel().partsManager.parts.size() == parts;
    out.heading = MainHeading(world);
    const double m1 = f->Mass();
    out.deltaVUsed = ve * std::log(m0 / m1);
    const double fuel = FuelOf(f->GetVessel());
    out.deltaVLeft = ve * std::log(m1 / (m1 - fuel));
    return out;
}

TEST(MoonLander, LandsOnItsLegsFromALowMoonOrbit) {
    const DeltaVMap map = MapOf(*StockSystem());
    const Landed l = LandFromLowMoonOrbit();
    std::printf(
        "landing from %.0f km: touched down at %.2f m/s, heading %.1f deg, %.0f m/s "
        "used (map allows %.0f), %.0f m/s left\n",
        kLowMoonOrbit / 1000, l.touchdown, l.heading, l.deltaVUsed, map.landing, l.deltaVLeft);
    EXPECT_TRUE(l.landed);
    EXPECT_TRUE(l.intact) << "a part broke on touchdown";
    EXPECT_GT(l.touchdown, 0);
    EXPECT_LT(l.touchdown, 3);
    EXPECT_LT(std::fabs(l.heading), 5) << "not upright";
    EXPECT_LE(l.deltaVUsed, map.landing);
    // Up again and home: an ascent costs what the landing did, then the way back.
    EXPECT_GE(l.deltaVLeft, l.deltaVUsed + map.returning);
}

// Loose gravity turns, (height, heading) points.
using Turn = std::vector<std::pair<double, float>>;
class MoonTrip : public ::testing::TestWithParam<Turn> {};

TEST_P(MoonTrip, CarriesTheWholeTripOnceInLowEarthOrbit) {
    auto system = StockSystem();
    const DeltaVMap map = MapOf(*system);
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("moon_lander.json"));
    AscentPilot pilot(*world, {GetParam(), kLowEarthOrbit + 10000, kLowEarthOrbit});
    pilot.Start();
    for (int i = 0; i < 50 * 900 && pilot.GetPhase() != AscentPilot::Phase::Done; ++i) {
        pilot.BeforeStep();
        world->Step();
    }
    ASSERT_EQ(pilot.GetPhase(), AscentPilot::Phase::Done);
    VesselFlight* f = world->MainFlight();
    ASSERT_NE(f, nullptr);
    const Vessel& craft = f->GetVessel();
    const std::vector<Part*> top = TopStage(craft);
    ASSERT_FALSE(top.empty());
    // The stage burning now, pushing the top stage too, then the top stage alone.
    const double m = f->Mass();
    const double now = ExhaustSpeed(craft.partsManager.parts, false) *
                       std::log(m / (m - (FuelOf(craft) - FuelIn(top))));
    const double mTop = MassOf(top);
    const double topStage = ExhaustSpeed(top, true) * std::log(mTop / (mTop - FuelIn(top)));
    const Landed l = LandFromLowMoonOrbit();
    const double needed = map.transfer + map.capture + map.landing + map.landing + map.returning;
    std::printf(
        "in low Earth orbit after %d stages: %.0f m/s on the burning stage and %.0f on "
        "the top one; the trip: transfer %.0f, capture %.0f, landing %.0f (flown: %.0f), "
        "ascent %.0f, return %.0f = %.0f m/s\n",
        pilot.StagesFired(), now, topStage, map.transfer, map.capture, map.landing, l.deltaVUsed,
        map.landing, map.returning, needed);
    // Transfer and capture on what the burning stage has left; the top stage lands, climbs
    // back and heads home; and a tenth to spare over the whole trip.
    EXPECT_GE(now, map.transfer + map.capture);
    EXPECT_GE(topStage, 2 * map.landing + map.returning);
    EXPECT_GE(now + topStage, 1.1 * needed);
}

INSTANTIATE_TEST_SUITE_P(Turns, MoonTrip,
                         ::testing::Values(Turn{{1000, 5}, {10000, 40}, {30000, 75}, {45000, 90}},
                                           Turn{{3000, 5}, {15000, 50}, {30000, 85}},
                                           Turn{{2000, 10}, {20000, 45}, {50000, 90}}));

}  // namespace
}  // namespace apo::parts::test
