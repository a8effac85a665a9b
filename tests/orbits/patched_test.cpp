// Patched conics against a numerical integration of the same patched model: the craft under
// one body at a time, the bodies on their circles, the attracting body switched where the
// craft crosses a sphere of influence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "loaded_system.h"
#include "orbits/orbit.h"
#include "orbits/rails_follower.h"
#include "orbits/solar_system.h"
#include "patched_integrator.h"

namespace apo::orbits {
namespace {

constexpr double kPi = 3.141592653589793;

using testing::System;

// Clockwise transfer from a low circular-speed periapsis to the Moon's orbit radius, timed
// to arrive `lead` radians ahead of the Moon.
struct State2 {
    Double3 pos, vel;
};
State2 TransferToMoon(double lead) {
    const CelestialBodyData* earth = System().Find("Earth");
    const CelestialBodyData* moon = System().Find("Moon");
    const double mu = earth->mass, R = moon->orbitData.orbitHeightM();
    const double rp = earth->radius + 400e3, a = (rp + R) / 2;
    const double transfer = kPi * std::sqrt(a * a * a / mu);
    const double vp = std::sqrt(mu * (2 / rp - 1 / a));
    double theta = moon->orbitData._meanMotion * transfer + kPi + lead;
    return {{rp * std::cos(theta), rp * std::sin(theta)},
            {vp * std::sin(theta), -vp * std::cos(theta)}};
}

struct Scenario {
    const char* name;
    const char* body;
    State2 start;
    std::vector<const char*> planets;  // the bodies of the conics built at the start
    std::vector<Orbit::Type> types;
};

std::vector<Scenario> Scenarios() {
    using T = Orbit::Type;
    const CelestialBodyData* earth = System().Find("Earth");
    double r = earth->radius + 400e3;
    double vEscape = std::sqrt(2 * earth->mass / r);
    return {
        {"low orbit to a Moon encounter, then out of the Moon",
         "Earth",
         TransferToMoon(0.004),
         {"Earth", "Moon"},
         {T::Encounter, T::Escape}},
        {"Moon escape into an Earth orbit that meets the Moon again",
         "Moon",
         {{793679.51521707338, -176173.31058711457}, {-118.86418516597141, -145.99955503257146}},
         {"Moon", "Earth"},
         {T::Escape, T::Encounter}},
        {"Moon escape, Earth escape, orbit of the star",
         "Moon",
         {{-661512.64698463958, 437208.30227189447}, {-43.424980038828593, -406.72147442576244}},
         {"Moon", "Earth", "Sun"},
         {T::Escape, T::Escape, T::Eternal}},
        {"Earth escape to the star, away from the Moon",
         "Earth",
         {{-r, 0}, {0, 1.4 * vEscape}},
         {"Earth", "Sun"},
         {T::Escape, T::Eternal}},
    };
}

// Position error allowed after the conics have been followed: the integration's own error
// plus the switch up to 5 m short of the sphere, amplified by the flyby.
double Allowed(double distance) {
    return std::max(5.0, 2e-7 * distance);
}

TEST(PatchedConics, ChainsMatchTheIntegratedPatchedModel) {
    for (const Scenario& sc : Scenarios()) {
        SCOPED_TRACE(sc.name);
        const CelestialBodyData* body = System().Find(sc.body);
        Orbit::Chain chain = Orbit::CalculateOrbits(sc.start.pos, sc.start.vel, body, 0);
        ASSERT_EQ(chain.size(), sc.planets.size());
        for (std::size_t k = 0; k < chain.size(); ++k) {
            EXPECT_EQ(chain[k].planet->bodyName, sc.planets[k]) << k;
            EXPECT_EQ(chain[k].orbitType, sc.types[k]) << k;
        }
        testing::PatchedIntegrator craft(
            body, {sc.start.pos.x, sc.start.pos.y, sc.start.vel.x, sc.start.vel.y}, 0);
        double worst = 0;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            Orbit& conic = chain[k];
            bool ends = std::isfinite(conic.orbitEndTime) && k + 1 < chain.size();
            double from = conic.timeIn;
            double to = std::isfinite(conic.orbitEndTime) ? conic.orbitEndTime : from + 2e5;
            // Compare inside the conic.
            for (double f : {0.25, 0.5, 0.75, 0.999}) {
                double t = from + f * (to - from);
                ASSERT_FALSE(craft.Advance(t))
                    << "early switch in conic " << k << " at " << double(craft.time()) << " to "
                    << craft.body()->bodyName << " (conic ends " << conic.orbitEndTime << ")";
                double error = (conic.GetPosOut(t) - craft.state().pos()).magnitude2d();
                worst = std::max(worst, error);
                EXPECT_LT(error, Allowed(craft.state().pos().magnitude2d())) << k << " f=" << f;
            }
            if (!ends) break;
            // The end: just short of the sphere, at the integrated crossing time.
            const double T = conic.orbitEndTime;
            const Orbit& next = chain[k + 1];
            double gap;
            if (conic.orbitType == Orbit::Type::Encounter)
                gap = (next.planet->GetPosOut(T) - conic.GetPosOut(T)).magnitude2d() -
                      next.planet->orbitData.SOI;
            else
                gap = conic.planet->orbitData.SOI - conic.GetPosOut(T).magnitude2d();
            EXPECT_GE(gap, -1e-6) << k;
            EXPECT_LE(gap, 5.0) << k;
            ASSERT_TRUE(craft.Advance(T + 100)) << "no switch near conic " << k << "'s end";
            EXPECT_EQ(craft.body(), next.planet) << k;
            EXPECT_NEAR(double(craft.time()), T, 0.1) << k;
        }
        std::printf("%s: worst position difference %.3g m\n", sc.name, worst);
    }
}

// A closed Earth orbit through the Moon's band, phased so the Moon is never near: it stays
// Eternal while the caller keeps the search a period ahead and no SOI is crossed, until the
// Moon comes round.
TEST(PatchedConics, BandCrossingWithoutEncounterKeepsSearching) {
    const CelestialBodyData* earth = System().Find("Earth");
    const CelestialBodyData* moon = System().Find("Moon");
    const double R = moon->orbitData.orbitHeightM();
    // Apoapsis inside the band, periapsis low. Counterclockwise against the clockwise Moon,
    // started where the next two apoapsis passes are as far from the Moon as can be.
    const double rp = earth->radius + 400e3, ra = R + 0.5 * moon->orbitData.SOI;
    const double a = (rp + ra) / 2, vp = std::sqrt(earth->mass * (2 / rp - 1 / a));
    const double period = 2 * kPi * std::sqrt(a * a * a / earth->mass);
    double start = 0, best = 0;
    for (int i = 0; i < 64; ++i) {
        double theta = i * kPi / 32, nearest = kPi;
        for (int k = 0; k < 2; ++k) {
            double t = (k + 0.5) * period;
            double apart = std::remainder(theta + kPi - moon->orbitData._meanMotion * t, 2 * kPi);
            nearest = std::min(nearest, std::fabs(apart));
        }
        if (nearest > best) {
            best = nearest;
            start = theta;
        }
    }
    Double3 pos(rp * std::cos(start), rp * std::sin(start));
    Double3 vel(-vp * std::sin(start), vp * std::cos(start));
    Orbit::Chain chain = Orbit::CalculateOrbits(pos, vel, earth, 0);
    ASSERT_EQ(chain.size(), 1u);
    Orbit& o = chain[0];
    ASSERT_EQ(o.orbitType, Orbit::Type::Eternal);
    ASSERT_TRUE(std::isfinite(o.calculatePassesTime));
    EXPECT_NEAR(o.calculatePassesTime, 0.995 * o._period, 1e-6);
    RailsFollower follower(std::move(chain), 0);
    double last = follower.current().calculatePassesTime;
    const double P = follower.current()._period;
    testing::PatchedIntegrator craft(earth, {pos.x, pos.y, vel.x, vel.y}, 0);
    for (double t = 0.5 * P; t < 1.15 * P; t += 0.05 * P) {
        follower.AdvanceTo(t);
        ASSERT_FALSE(craft.Advance(t))
            << "the integration met the Moon at " << double(craft.time());
        EXPECT_EQ(follower.current().orbitType, Orbit::Type::Eternal);
        EXPECT_GE(follower.current().calculatePassesTime, last);
        last = follower.current().calculatePassesTime;
    }
    EXPECT_GT(last, 2 * P);
    // Later the Moon does come round: the search that kept going finds the encounter where
    // the integration enters the Moon's sphere.
    follower.AdvanceTo(1.4 * P);
    ASSERT_EQ(follower.current().orbitType, Orbit::Type::Encounter);
    ASSERT_EQ(follower.chain().size(), 2u);
    double found = follower.current().orbitEndTime;
    ASSERT_TRUE(craft.Advance(found + 100));
    EXPECT_EQ(craft.body(), moon);
    EXPECT_NEAR(double(craft.time()), found, 0.1);

    // A caller that comes late (one long frame at high warp) still gets that encounter: the
    // whole window since the last search is searched, not just one period of it.
    Orbit late(pos, vel, 0, earth, nullptr);
    ASSERT_EQ(late.orbitType, Orbit::Type::Eternal);
    EXPECT_TRUE(late.UpdatePass(4 * P));
    EXPECT_EQ(late.orbitType, Orbit::Type::Encounter);
    EXPECT_NEAR(late.orbitEndTime, found, 1e-6 * P);
}

// Time warp must stop where the craft first sinks below the minimum height.
TEST(PatchedConics, WarpStopMatchesTheIntegratedCrossing) {
    const CelestialBodyData* earth = System().Find("Earth");
    const double H = earth->radius + earth->minTimewarpHeightKm * 1000;
    struct Case {
        double periapsisHeight, apoapsisHeight, direction;
    } cases[] = {{15e3, 600e3, 1}, {5e3, 3000e3, -1}, {24e3, 100e3, 1}, {-100e3, 300e3, -1}};
    for (const auto& c : cases) {
        const double rp = earth->radius + c.periapsisHeight, ra = earth->radius + c.apoapsisHeight;
        const double a = (rp + ra) / 2, va = std::sqrt(earth->mass * (2 / ra - 1 / a));
        Double3 pos(0, ra), vel(-c.direction * va, 0);
        Orbit o(pos, vel, 1000, earth, nullptr);
        ASSERT_TRUE(std::isfinite(o.stopTimeWarpTime)) << c.periapsisHeight;
        testing::PatchedIntegrator craft(earth, {pos.x, pos.y, vel.x, vel.y}, 1000);
        double crossing = double(craft.TimeBelow(H, 1000 + 2 * o._period));
        EXPECT_NEAR(o.stopTimeWarpTime, crossing, 0.1) << c.periapsisHeight;
    }
    // Starting below the limit and climbing: warp may run until the craft comes back down.
    const double rp = earth->radius + 5e3, ra = earth->radius + 900e3, a = (rp + ra) / 2;
    Double3 pos(rp, 0), vel(0, std::sqrt(earth->mass * (2 / rp - 1 / a)));
    Orbit climb(pos, vel, 0, earth, nullptr);
    EXPECT_GT(climb.stopTimeWarpTime, 0);
    EXPECT_LT(climb.stopTimeWarpTime, climb._period);
}

}  // namespace
}  // namespace apo::orbits
