// The vessel's states: on and off rails without a jump, warping along the conic against an
// independent two-body integration, parking when too slow, crossing into a moon's sphere of
// influence, the load distance and the milestones.

#include <gtest/gtest.h>

#include <cmath>

#include "flight/flight_pilot.h"
#include "flight/flight_readout.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/joint.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

using orbits::Double3;
using State = VesselFlight::State;

// Puts a small craft at an exact global position and velocity, lets the world warp, step or merge,
// and compares the outcome with the starting state, an independent integration or known limits.
// OrbitWorld holds the system, the world and the main craft's flight; tests call Place first and
// then change modes or step. Positions and velocities are read back through the flight in the
// frame of the planet it belongs to, so they stay comparable when the scene's origin or moving
// frame changes. The last test instead flies a stock design twice and compares the readouts.
struct OrbitWorld {
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    std::unique_ptr<FlightWorld> world;
    VesselFlight* flight = nullptr;

    explicit OrbitWorld(const design::BuildSave& design = Design({{"Probe", {0, 0}, {}}})) {
        world = LaunchOrFail(*system, FlightParts(), design);
        flight = world->MainFlight();
    }
    const orbits::CelestialBodyData& Earth() const { return *system->Find("Earth"); }

    // Puts the main vessel at a global state, as the scene would find it there.
    void Place(const Double3& p, const Double3& v) {
        // The origin moves to the target first, so the body is placed close to it. Clearing the
        // velocity offset makes the body's own velocity the whole global velocity; a leftover
        // offset would add to it.
        world->ReCenterOrigin(p);
        world->State().velocityOffset = {};
        world->PlaceBodyAt(flight->GetVessel(), p);
        physics::Body* b = flight->GetVessel().Body();
        // The body stores floats, so a large orbital speed is rounded slightly here.
        b->SetLinearVelocity({float(v.x), float(v.y)});
        b->SetAngularVelocityDeg(0);
    }
};

// Two-body reference, RK4 with a small fixed step.
void Propagate(double mu, Double3& p, Double3& v, double seconds) {
    // Gravity towards the origin: dividing by the cube of the distance combines the inverse square
    // with turning r into a direction. Positions must therefore be relative to the attracting
    // body.
    auto acc = [mu](const Double3& r) {
        const double d = std::sqrt(r.sqrMagnitude2d());
        return r * (-mu / (d * d * d));
    };
    const double h = 0.05;
    // Only whole steps are taken, so a span between multiples of 0.05 s is off by up to 0.025 s. A
    // warp frame at 5x lasts 0.02 x 5 = 0.1 s, exactly two steps.
    const int n = int(std::lround(seconds / h));
    for (int i = 0; i < n; ++i) {
        const Double3 a1 = acc(p), v1 = v;
        const Double3 a2 = acc(p + v1 * (h / 2)), v2 = v + a1 * (h / 2);
        const Double3 a3 = acc(p + v2 * (h / 2)), v3 = v + a2 * (h / 2);
        const Double3 a4 = acc(p + v3 * h), v4 = v + a3 * h;
        // All four slopes come from the old position and velocity, so neither may be updated
        // before the last slope is known.
        p = p + (v1 + v2 * 2 + v3 * 2 + v4) * (h / 6);
        v = v + (a1 + a2 * 2 + a3 * 2 + a4) * (h / 6);
    }
}

double Distance(const Double3& a, const Double3& b) {
    return std::sqrt((a - b).sqrMagnitude2d());
}

TEST(Rails, GoingOnAndComingOffKeepsPositionAndVelocity) {
    struct Case {
        double height, speedFactor, angleDeg;
    };
    // The speed factor multiplies circular speed. At 0.5 the start is the highest point: the
    // semi-major axis is r / (2 - 0.25) = 0.571 r and the lowest point 0.143 r, deep in the
    // ground, yet the craft must still go on rails.
    const Case cases[] = {{100000, 1.0, 90}, {40000, 1.05, 30}, {3000, 0.5, 135}};
    for (const Case& c : cases) {
        OrbitWorld w;
        ASSERT_NE(w.flight, nullptr);
        const double r = w.Earth().radius + c.height;
        const double a = c.angleDeg * 3.14159265358979 / 180;
        // The body's `mass` serves directly as the gravitational parameter, with no constant to
        // multiply by.
        const double s = std::sqrt(w.Earth().mass / r) * c.speedFactor;
        // The velocity is at right angles to the position and runs clockwise: at 90 degrees the
        // craft is at (0, r) and moves along +x.
        const Double3 p{r * std::cos(a), r * std::sin(a), 0},
            v{s * std::sin(a), -s * std::cos(a), 0};
        w.Place(p, v);
        // Read back rather than taken from p and v, so the float rounding in Place does not count
        // as a jump.
        const Double3 p0 = w.flight->GetGlobalPosition(), v0 = w.flight->GetGlobalVelocity();
        // No step runs between going on and coming off, so any difference comes from the
        // conversion to a conic and back.
        w.world->EnterTimeWarpMode();
        EXPECT_EQ(w.flight->state, State::OnRails) << c.height;
        w.world->ExitTimeWarpMode();
        EXPECT_EQ(w.flight->state, State::RealTime);
        EXPECT_LT(Distance(w.flight->GetGlobalPosition(), p0), 1.0) << c.height;
        EXPECT_LT(Distance(w.flight->GetGlobalVelocity(), v0), 0.01) << c.height;
        // Above the low air the scene keeps a moving frame and a small scene velocity.
        if (c.height > 10000) {
            EXPECT_LT(w.flight->GetVessel().Body()->LinearVelocity().Length(), 50);
        }
    }
}

TEST(Rails, WarpingFollowsTheTwoBodyMotion) {
    OrbitWorld w;
    const double r = w.Earth().radius + 80000;
    // Two percent over circular speed makes this the lowest point of an ellipse that climbs to
    // about 1.08 r, so height and speed both change along the way.
    const Double3 p0{0, r, 0}, v0{std::sqrt(w.Earth().mass / r) * 1.02, 0, 0};
    w.Place(p0, v0);
    const double t0 = w.world->globalTime;
    w.world->WarpFor(10, 5);  // 50 s of game time
    // Uses the world's own clock, since a warp runs in whole frames and need not last exactly 50
    // s.
    const double warped = w.world->globalTime - t0;
    ASSERT_GT(warped, 40);
    if (w.world->State().timeWarping) w.world->ExitTimeWarpMode();
    Double3 p = w.flight->GetGlobalPosition(), v = w.flight->GetGlobalVelocity();
    Double3 rp = p0, rv = v0;
    Propagate(w.Earth().mass, rp, rv, warped);
    EXPECT_LT(Distance(p, rp), 5.0);
    EXPECT_LT(Distance(v, rv), 0.01);
}

TEST(Rails, ACraftAtRestGoesStationaryNotOnRails) {
    OrbitWorld w;
    for (int i = 0; i < 50; ++i) w.world->Step();  // settle on the pad
    w.world->EnterTimeWarpMode();
    EXPECT_EQ(w.flight->state, State::Stationary);
    const Double3 parked = w.flight->GetGlobalPosition();
    w.world->WarpFor(2, 10);
    // After about 20 s of game time the place must be the same almost to the bit: a parked craft
    // is held, not integrated. Once physics takes over again, half a metre of settling is allowed.
    EXPECT_LT(Distance(w.flight->GetGlobalPosition(), parked), 1e-9);
    w.world->ExitTimeWarpMode();
    EXPECT_EQ(w.flight->state, State::RealTime);
    EXPECT_LT(Distance(w.flight->GetGlobalPosition(), parked), 0.5);
}

TEST(Rails, CrossingIntoAMoonsSphereComesOffRailsInTheMoonsFrame) {
    OrbitWorld w;
    const orbits::CelestialBodyData* moon = w.system->Find("Moon");
    ASSERT_NE(moon, nullptr);
    // The moon moves, so its position and velocity are taken at the same moment, and its velocity
    // is added to make the 400 m/s relative to it.
    const double t = w.world->globalTime;
    const Double3 m = moon->GetPosOut(t), mv = moon->GetVelOut(t);
    const Double3 towardEarth = (m * -1.0).normalized2d();
    const double soi = moon->orbitData.SOI;
    // Just outside the moon's sphere, falling in at 400 m/s relative to it.
    w.Place(m + towardEarth * (soi + 20000), mv + towardEarth * -400.0);
    w.world->EnterTimeWarpMode();
    ASSERT_EQ(w.flight->state, State::OnRails);
    // 20 km at 400 m/s takes about 50 s, or five rounds of 10 s; the cap of 20 only keeps a
    // failure from looping forever.
    for (int i = 0; i < 20 && w.world->LoadedPlanet() != moon; ++i) w.world->WarpFor(1, 10);
    ASSERT_EQ(w.world->LoadedPlanet(), moon);
    if (w.world->State().timeWarping) w.world->ExitTimeWarpMode();
    EXPECT_EQ(w.flight->state, State::RealTime);
    // This position is now measured from the moon, so its length can be compared with the sphere's
    // radius directly.
    const Double3 p = w.flight->GetGlobalPosition();
    EXPECT_LT(p.magnitude2d(), soi);
    EXPECT_GT(p.magnitude2d(), soi - 200000);
    EXPECT_EQ(w.flight->GetVesselPlanet(), moon);
    // The scene is near the craft again.
    EXPECT_LT(w.flight->GetVessel().Body()->WorldCenter().Length(), 2000);
}

TEST(Vessels, FarVesselsUnloadAtTheLoadDistance) {
    struct Case {
        double distance;
        bool loaded;
    };
    // The limit itself counts as far: 4999 m stays loaded, 5000 m does not.
    const Case cases[] = {{4999, true}, {5000, false}, {8000, false}};
    for (const Case& c : cases) {
        // The ball lies 2 m clear of the probe, so the two launch as separate vessels.
        OrbitWorld w(Design({{"Probe", {0, 0}, {}}, {"Ball", {3, 0}, {}}}));
        ASSERT_EQ(w.world->GetFleet().Vessels().size(), 2u);
        Vessel* other = nullptr;
        for (const auto& v : w.world->GetFleet().Vessels())
            if (v.get() != w.world->State().mainVessel) other = v.get();
        VesselFlight* of = w.world->FlightOf(other);
        ASSERT_NE(of, nullptr);
        // Both high up and still, the other one exactly `distance` away.
        const double r = w.Earth().radius + 100000;
        w.Place({0, r, 0}, {0, 0, 0});
        w.world->PlaceBodyAt(*other, {c.distance, r, 0});
        other->Body()->SetLinearVelocity({0, 0});
        // Neither craft may start falling during the step, so the distance stays as set.
        w.world->State().rules.noGravity = true;
        w.world->Step();
        const bool loaded = of->state == State::RealTime;
        EXPECT_EQ(loaded, c.loaded) << c.distance;
    }
}

TEST(Vessels, MilestonesAreKeptOnceAndShownByTheirRules) {
    OrbitWorld w;
    w.world->messages.clear();
    // The repeated milestone is neither stored nor announced again, while the 10 km one is stored
    // without a message: two entries, one message.
    w.flight->AddArchivment("到达5公里高度.");
    w.flight->AddArchivment("到达5公里高度.");
    w.flight->AddArchivment("到达10公里高度.");
    ASSERT_EQ(w.world->messages.size(), 1u);
    EXPECT_EQ(w.world->messages[0], "到达5公里高度!");
    EXPECT_EQ(w.flight->GetVessel().vesselAchievements.size(), 2u);
    // Climbing past 5 km is noticed by the once-a-second check.
    const double r = w.Earth().radius + 6000;
    w.Place({0, r, 0}, {0, 1, 0});
    w.flight->GetVessel().vesselAchievements.clear();
    // 60 steps are 1.2 s, long enough for a once-a-second check to fall among them.
    for (int i = 0; i < 60; ++i) w.world->Step();
    const auto& got = w.flight->GetVessel().vesselAchievements;
    EXPECT_NE(std::find(got.begin(), got.end(), "到达5公里高度."), got.end());
}

TEST(Vessels, AMergeKeepsMomentumAndTellsTheNewMilestones) {
    OrbitWorld w(Design({{"Probe", {0, 0}, {}}, {"Ball", {3, 0}, {}}}));
    ASSERT_EQ(w.world->GetFleet().Vessels().size(), 2u);
    Vessel* main = w.world->State().mainVessel;
    Vessel* other = nullptr;
    for (const auto& v : w.world->GetFleet().Vessels())
        if (v.get() != main) other = v.get();
    w.world->State().rules.noGravity = true;
    main->Body()->SetLinearVelocity({2, 0});
    other->Body()->SetLinearVelocity({-1, 3});
    // Worked out before the merge, because `other` may not be used afterwards. With equal masses
    // the joined craft should move at the average, (0.5, 1.5).
    const double px = 2.0 * main->Body()->Mass() - 1.0 * other->Body()->Mass();
    const double py = 3.0 * other->Body()->Mass();
    // Docked: a joint between the two craft, as a docking port makes.
    Part* probe = main->partsManager.parts.at(0);
    Part* ball = other->partsManager.parts.at(0);
    Part::Joint::Create(ball->WorldPosition() - probe->WorldPosition(), probe, ball, 0, 1, false);
    main->vesselAchievements = {"到达5公里高度."};
    other->vesselAchievements = {"到达5公里高度.", "Landed on Moon surface."};
    w.world->messages.clear();
    w.flight->MergeVessel(other);
    w.world->SyncFlights();
    ASSERT_EQ(w.world->GetFleet().Vessels().size(), 1u);
    EXPECT_EQ(w.world->State().mainVessel, main);
    EXPECT_EQ(main->partsManager.parts.size(), 2u);
    const physics::Body* b = main->Body();
    EXPECT_NEAR(b->Mass() * b->LinearVelocity().x, px, 1e-4);
    EXPECT_NEAR(b->Mass() * b->LinearVelocity().y, py, 1e-4);
    EXPECT_EQ(main->vesselAchievements.size(), 2u);
    ASSERT_EQ(w.world->messages.size(), 1u);
    // Only the milestone that was new to the main craft is told; the one both had is kept once and
    // passes in silence.
    EXPECT_EQ(w.world->messages[0], "Landed on Moon surface!");
}

TEST(Vessels, AFarVesselWhoseConicMeetsTheGroundIsDestroyed) {
    OrbitWorld w(Design({{"Probe", {0, 0}, {}}, {"Ball", {3, 0}, {}}}));
    Vessel* other = nullptr;
    for (const auto& v : w.world->GetFleet().Vessels())
        if (v.get() != w.world->State().mainVessel) other = v.get();
    ASSERT_NE(other, nullptr);
    const double R = w.Earth().radius;
    // The player hovers at 3 km; the other piece falls 8 km away, far enough to be unloaded.
    w.Place({0, R + 3000, 0}, {0, 0});
    // The piece is about 8060 m from the player, beyond the 5000 m load distance.
    w.world->PlaceBodyAt(*other, {8000, R + 2000, 0});
    other->Body()->SetLinearVelocity({0, -200});
    w.world->State().rules.noGravity = true;  // keeps the player still; the conic still falls
    w.world->Step();
    VesselFlight* of = w.world->FlightOf(other);
    ASSERT_NE(of, nullptr);
    EXPECT_EQ(of->state, State::OnRailsUnloaded);
    // 2000 m at 200 m/s takes about 10 s, and 1000 steps allow 20 s.
    for (int i = 0; i < 1000 && w.world->GetFleet().Vessels().size() > 1; ++i) w.world->Step();
    EXPECT_EQ(w.world->GetFleet().Vessels().size(), 1u);
    EXPECT_NE(w.world->State().mainVessel, nullptr);
}

TEST(Flight, TheSameFlightTwiceEndsInTheSameState) {
    // Each call builds its own system and world, so the second flight can inherit nothing from the
    // first.
    auto fly = [] {
        auto system = StockSystem();
        auto world = LaunchOrFail(*system, StockParts(), StockDesign("orbiter.json"));
        FlightPilot pilot(*world, {1, {3}, {{1, 15.0f}}});
        pilot.Start();
        for (int i = 0; i < 250; ++i) {
            // The pilot acts before each step, so its commands take effect at the same step in
            // both flights.
            pilot.BeforeStep();
            world->Step();
        }
        return json::Dump(FlightReadout::Of(*world).ToJson());
    };
    const std::string first = fly();
    EXPECT_EQ(fly(), first);
    // Two vessels show that the craft came apart within the 5 s, so the comparison covers a
    // separation and not just a plain climb.
    EXPECT_NE(first.find("\"vessels\":2"), std::string::npos) << first;
}

}  // namespace
}  // namespace apo::parts::test
