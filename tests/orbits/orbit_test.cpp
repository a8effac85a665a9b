// Conics built from state vectors: no NaN anywhere a craft can be, the fall-backs for states
// the formulas cannot follow, and the read-outs, checked against two-body physics.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "loaded_system.h"
#include "orbits/engineer.h"
#include "orbits/kepler.h"
#include "orbits/orbit.h"
#include "orbits/solar_system.h"
#include "patched_integrator.h"
#include "platform/log/log_capture.h"

namespace apo::orbits {
namespace {

// Starts craft around bodies of the shared solar system and checks the orbits that come out. Three
// ways of building are used: CalculateOrbits for a chain of successive conics, the constructor
// with a start time for a single conic that can be evaluated, and the constructor without a time
// for shape read-outs. The results are then asked for positions, velocities and passage times, and
// compared with the input state, closed formulas or the numerical Propagate. An evaluated orbit
// remembers its last output, so the order of calls on one object matters.
constexpr double kPi = 3.141592653589793;

using testing::System;

bool Finite(const Double3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Infinity is a legal "never" for the warp stop and the end of the orbit, so those two are only
// tested for NaN. The other values feed the evaluation and must be finite, and a zero mean motion
// would leave the craft with no motion along the conic.
void ExpectFiniteConic(Orbit& o, double t, const std::string& what) {
    EXPECT_TRUE(std::isfinite(o.eccentricity)) << what;
    EXPECT_TRUE(std::isfinite(o.meanMotion) && o.meanMotion != 0) << what;
    EXPECT_TRUE(std::isfinite(o.periapsisPassageTime)) << what;
    EXPECT_TRUE(std::isfinite(o._period)) << what;
    EXPECT_FALSE(std::isnan(o.stopTimeWarpTime)) << what;
    EXPECT_FALSE(std::isnan(o.orbitEndTime)) << what;
    EXPECT_TRUE(Finite(o.GetPosOut(t)) && Finite(o.GetVelOut(t))) << what << " at " << t;
}

// Random states anywhere inside a body's sphere, at random speeds up to twice escape speed.
TEST(OrbitBuild, RandomStatesNeverGiveNaN) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const CelestialBodyData* mercury = System().Find("Mercury");  // no moons: a cheap search
    const CelestialBodyData* earth = System().Find("Earth");
    for (int i = 0; i < 100000; ++i) {
        // One state in fifty, 2000 in all, goes to Earth, so the search for moon encounters is
        // covered without dominating the run time.
        const CelestialBodyData* body = (i % 50 == 0) ? earth : mercury;
        double r = body->radius + unit(rng) * (body->orbitData.SOI - body->radius);
        double a = unit(rng) * 2 * kPi, b = unit(rng) * 2 * kPi;
        // The factor in front of the escape speed is uniform from 0 to 2, so about half the draws
        // are closed conics and half are open.
        double speed = unit(rng) * 2 * std::sqrt(2 * body->mass / r);
        Double3 pos(r * std::cos(a), r * std::sin(a)),
            vel(speed * std::cos(b), speed * std::sin(b));
        double t0 = unit(rng) * 1e7;
        Orbit::Chain chain = Orbit::CalculateOrbits(pos, vel, body, t0);
        ASSERT_FALSE(chain.empty()) << i;
        std::string what = "state " + std::to_string(i);
        ExpectFiniteConic(chain[0], t0, what);
        // This time may lie beyond the end of the first conic; evaluating it there must still give
        // finite numbers.
        ExpectFiniteConic(chain[0], t0 + unit(rng) * 1e6, what);
        // Later conics are checked at their end, where the next one takes over. An infinite end is
        // skipped because there is no position to ask for.
        for (Orbit& o : chain)
            if (std::isfinite(o.orbitEndTime)) ExpectFiniteConic(o, o.orbitEndTime, what);
        // EXPECT failures inside the helper do not leave the loop, so without this one fault could
        // be reported for thousands of states.
        if (HasFailure()) break;
    }
}

// States built exactly at an apsis or at circular speed, at many angles, in both directions.
// These are where acos of a rounded argument used to fail.
TEST(OrbitBuild, ApsisAndCircularStatesAreFollowed) {
    const CelestialBodyData* body = System().Find("Mercury");
    const double mu = body->mass;
    for (double r : {200e3, 1e6, 3e6}) {
        double circular = std::sqrt(mu / r);
        // For a tangential start the eccentricity is |factor² - 1|: 0 at 1.0, 0.36 at 0.8, 0.44 at
        // 1.2 and 0.96 at 1.4. The start is the apoapsis at 0.8 and the periapsis at 1.2 and 1.4.
        // Factors must stay below sqrt(2), about 1.414, for the conic to be closed.
        for (double factor : {1.0, 0.8, 1.2, 1.4}) {
            for (int k = 0; k < 64; ++k) {
                double angle = k * kPi / 32;
                for (double dir : {1.0, -1.0}) {
                    Double3 pos(r * std::cos(angle), r * std::sin(angle));
                    Double3 vel =
                        Double3(-std::sin(angle), std::cos(angle)) * (dir * factor * circular);
                    Orbit o(pos, vel, 100.0, body, nullptr);
                    ASSERT_TRUE(o.CanEvaluate());
                    std::string what = std::to_string(r) + " x" + std::to_string(factor) + " @" +
                                       std::to_string(k);
                    ExpectFiniteConic(o, 100.0, what);
                    EXPECT_LT((o.GetPosOut(100.0) - pos).magnitude2d(), 1e-6 * r) << what;
                    EXPECT_LT((o.GetVelOut(100.0) - vel).magnitude2d(), 1e-6 * circular) << what;
                    // The sign of the mean motion carries the direction of travel: positive is
                    // counterclockwise, which is dir = 1 here.
                    EXPECT_EQ(o.meanMotion > 0, dir > 0) << what;
                    if (factor == 1.0) {
                        EXPECT_LT(o.eccentricity, 1e-12);
                        EXPECT_NEAR(o.periapsis, r, 1e-9 * r);
                        EXPECT_NEAR(o.apoapsis, r, 1e-9 * r);
                        EXPECT_NEAR(o._period, 2 * kPi * std::sqrt(r * r * r / mu),
                                    1e-9 * o._period);
                    }
                    if (o._period > 0) {
                        // The stored periapsis passage is ten periods before the one nearest the
                        // start. A start at periapsis gives 10, and one at apoapsis gives 9.5 or
                        // 10.5 depending on rounding, hence the slack at both bounds.
                        double back = (o.timeIn - o.periapsisPassageTime) / o._period;
                        EXPECT_GE(back, 9.5 - 1e-9) << what;
                        EXPECT_LE(back, 10.5 + 1e-9) << what;
                    }
                }
            }
        }
    }
}

// Radial states have no conic: no chain, and a directly built orbit stays where it was.
TEST(OrbitBuild, RadialStatesGiveNoChainAndNoNaN) {
    const CelestialBodyData* body = System().Find("Earth");
    // At rest, straight out, straight in, and two oblique lines. For the oblique ones the cross
    // product cancels exactly, as in 3e5 * 40 - 4e5 * 30 = 0, so the angular momentum is a true
    // zero and not a rounded one.
    struct Case {
        Double3 pos, vel;
    } cases[] = {{{400e3, 0}, {0, 0}},
                 {{400e3, 0}, {900, 0}},
                 {{0, 500e3}, {0, -2000}},
                 {{3e5, 4e5}, {30, 40}},
                 {{3e5, 4e5}, {-3000, -4000}}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Orbit::CalculateOrbits(c.pos, c.vel, body, 50).empty());
        Orbit o(c.pos, c.vel, 50, body, nullptr);
        EXPECT_FALSE(o.CanEvaluate());
        EXPECT_EQ(o.GetPosOut(60), c.pos);
        EXPECT_EQ(o.GetVelOut(70), c.vel);
        EXPECT_EQ(o.stopTimeWarpTime, 50);  // warp stops at once
        Orbit light(c.pos, c.vel, body);
        EXPECT_FALSE(std::isnan(light.apoapsis));
        EXPECT_FALSE(std::isnan(light.periapsis));
    }
    const double nan = std::nan("");
    EXPECT_TRUE(Orbit::CalculateOrbits({nan, 0}, {0, 1}, body, 0).empty());
    EXPECT_TRUE(Orbit::CalculateOrbits({1e6, 0}, {0, INFINITY}, body, 0).empty());
}

TEST(OrbitEvaluate, KeepsLastGoodStateAndMatchesTwoBodyMotion) {
    const CelestialBodyData* body = System().Find("Mercury");
    Double3 pos(500e3, 0), vel(0, 400);
    Orbit o(pos, vel, 0, body, nullptr);
    Double3 at = o.GetPosOut(1000);
    EXPECT_EQ(o.GetPosOut(std::nan("")), at);  // a NaN time keeps the previous output
    // Against an integration over two periods.
    testing::State s{pos.x, pos.y, vel.x, vel.y};
    // Going past two whole turns lets an error in the period add up, and the extra 0.3 keeps the
    // end point away from the apsis where the craft started.
    double t = 2.3 * o._period;
    testing::State ref = testing::Propagate(s, body->mass, t);
    EXPECT_LT((o.GetPosOut(t) - ref.pos()).magnitude2d(), 1.0);
    EXPECT_LT((o.GetVelOut(t) - ref.vel()).magnitude2d(), 1e-3);
}

TEST(OrbitEvaluate, PassageTimesMatchEvaluation) {
    const CelestialBodyData* body = System().Find("Mercury");
    Orbit o({500e3, 200e3}, {-100, 350}, 1000, body, nullptr);
    ASSERT_GT(o._period, 0);
    // The next passage must be strictly after the given time and the last one not after it,
    // exactly one period apart.
    for (double v : {0.5, -2.0, 3.0}) {
        double t = o.GetNextTrueAnomalyPassageTime(5000, v);
        double last = o.GetLastTrueAnomalyPassageTime(5000, v);
        EXPECT_NEAR(t - last, o._period, 1e-9 * o._period);
        EXPECT_LE(last, 5000 + 1e-6);
        EXPECT_GT(t, 5000);
        double got = o.GetTrueAnomalyOut(t);
        // Angles may differ by whole turns: a result of 4.283 for v = -2 is the same direction,
        // and the remainder folds the difference of 2 pi to 0.
        EXPECT_NEAR(std::remainder(got - v, 2 * kPi), 0, 1e-9);
    }
}

TEST(OrbitLines, SpanAndPointCount) {
    const CelestialBodyData* body = System().Find("Mercury");
    Orbit o({500e3, 0}, {0, 400}, 0, body, nullptr);
    auto full = o.GenerateOrbitLinePoints(0, 2 * kPi, 200);
    ASSERT_EQ(full.size(), 201u);
    for (const auto& p : full) {  // a whole turn modulo a turn is no span
        EXPECT_EQ(p.x, full[0].x);
        EXPECT_EQ(p.y, full[0].y);
    }
    auto arc = o.GenerateOrbitLinePoints(-1, 1, 200);
    ASSERT_EQ(arc.size(), 201u);
    // The points are in the body's frame while the span is measured from periapsis, so the
    // argument of periapsis is taken off. The first point should then be at -1, which makes first
    // + 1 vanish.
    double first = std::atan2(arc.front().y, arc.front().x) - o.argumentOfPeriapsis;
    double last = std::atan2(arc.back().y, arc.back().x) - o.argumentOfPeriapsis;
    EXPECT_NEAR(std::remainder(first + 1, 2 * kPi), 0, 1e-6);
    EXPECT_NEAR(std::remainder(last - 1, 2 * kPi), 0, 1e-6);
    EXPECT_EQ(o.GenerateOrbitLinePoints(0, 1, 0).size(), 2u);  // at least one segment
}

TEST(OrbitLight, ShapeAndTypeForReadOuts) {
    const CelestialBodyData* earth = System().Find("Earth");
    const double mu = earth->mass, R = earth->radius;
    // A vertical hop at 1 km/s from the surface tops out where the energy says.
    Orbit hop({0, R}, {0, 1000}, earth);
    // Vis-viva solved for the semi-major axis. A purely radial path has eccentricity 1, so its top
    // is 2a, measured from the body's centre and not from the surface.
    double a = -mu / (1000.0 * 1000.0 - 2 * mu / R);
    EXPECT_NEAR(hop.apoapsis, 2 * a, 1e-6 * a);
    EXPECT_EQ(hop.orbitType, Orbit::Type::Eternal);
    Orbit fast({R + 1e5, 0}, {0, 3000}, earth);
    EXPECT_EQ(fast.orbitType, Orbit::Type::Escape);
    EXPECT_EQ(fast.meanMotion, (R + 1e5) * 3000);  // signed angular momentum
    // The capture has to exist before the orbit is built, because the message is logged during
    // construction.
    log::Capture capture;
    Orbit bad({std::nan(""), 0}, {0, 1}, earth);
    ASSERT_FALSE(capture.lines.empty());
    EXPECT_EQ(capture.lines.back(), "mean motion is nan 1");
}

TEST(Engineer, ReadsTheProvidedCraft) {
    const CelestialBodyData* earth = System().Find("Earth");
    // No craft and a craft without a body both read as three zeros instead of failing.
    EXPECT_EQ(Engineer::GetOrbitData(std::nullopt), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(Engineer::GetOrbitData(Engineer::CraftState{{0, 1}, {1, 0}, nullptr}),
              (std::array<double, 3>{0, 0, 0}));
    // Circular speed at 100 km, so both apsis read-outs must be heights above the surface and the
    // third value must vanish.
    const double r = earth->radius + 100e3, v = std::sqrt(earth->mass / r);
    auto data = Engineer::GetOrbitData(Engineer::CraftState{{0, r}, {-v, 0}, earth});
    EXPECT_NEAR(data[0], 100e3, 1e-3);
    EXPECT_NEAR(data[1], 100e3, 1e-3);
    EXPECT_LT(data[2], 1e-12);
}

TEST(OrbitPasses, SortIsStableForEqualAndNonPositiveStarts) {
    const CelestialBodyData* a = System().Find("Phobos");
    const CelestialBodyData* b = System().Find("Deimos");
    // The end times tell passes with equal starts apart: 1 must stay ahead of 4, and 6 ahead of 9.
    // An unstable sort could swap them.
    std::vector<Orbit::Pass> passes{{5, 6, a}, {0, 1, a}, {-2, 3, b}, {0, 4, b}, {5, 9, b}};
    Orbit::SortPasses(passes);
    ASSERT_EQ(passes.size(), 5u);
    EXPECT_EQ(passes[0].startTime, -2);
    EXPECT_EQ(passes[1].endTime, 1);  // equal starts keep their order
    EXPECT_EQ(passes[2].endTime, 4);
    EXPECT_EQ(passes[3].endTime, 6);
    EXPECT_EQ(passes[4].endTime, 9);
}

// An open conic around the star never ends and must not be extended from a missing parent.
TEST(OrbitPatched, HyperbolaAroundTheStarNeverEnds) {
    const CelestialBodyData* sun = System().root();
    // A tangential start at 1.5 times escape speed gives e = 2 * 1.5² - 1 = 3.5, so the asymptote
    // is at acos(-1 / 3.5), about 1.86 rad.
    double r = 3e10, v = 1.5 * std::sqrt(2 * sun->mass / r);
    Orbit::Chain chain = Orbit::CalculateOrbits({r, 0}, {0, -v}, sun, 0);
    ASSERT_GE(chain.size(), 1u);
    Orbit& o = chain[0];
    EXPECT_GT(o.eccentricity, 1);
    // The path may happen to meet a planet instead; then only the checks outside this block apply.
    if (o.orbitType == Orbit::Type::Escape) {
        EXPECT_EQ(chain.size(), 1u);
        EXPECT_TRUE(std::isinf(o.orbitEndTime));
        EXPECT_EQ(o.nextPlanet, nullptr);
        double asymptote = std::acos(-1 / o.eccentricity);
        // The craft flies clockwise, so only the size of the end anomaly is compared.
        EXPECT_NEAR(std::fabs(o.endTrueAnomaly), asymptote, 1e-12);
    }
    EXPECT_TRUE(Finite(o.GetPosOut(1e8)));
    // Zero stands for "no period", so code that divides by it must test it first, and passage
    // times must be found without it.
    EXPECT_EQ(o._period, 0);
    EXPECT_TRUE(std::isfinite(o.GetLastTrueAnomalyPassageTime(10, 0.3)));
}

TEST(OrbitPatched, WarpStopsAtOnceWhenTheWholeConicIsTooLow) {
    const CelestialBodyData* earth = System().Find("Earth");
    // Circling 10 km up, below the 25 km minimum: the acos has no answer, warp must stop now.
    double r = earth->radius + 10e3, v = std::sqrt(earth->mass / r);
    Orbit o({r, 0}, {0, -v}, 123, earth, nullptr);
    EXPECT_EQ(o.stopTimeWarpTime, 123);
    // Periapsis just 5 m under the limit does not stop warp.
    double H = earth->radius + 25e3 - 5, rA = earth->radius + 200e3;
    // The start is the apoapsis at 200 km and H the periapsis, so a is their mean and vis-viva
    // gives the speed. The craft does sink 5 m below the limit half a turn later, yet the stop
    // time must stay infinite.
    double a = (H + rA) / 2;
    double vA = std::sqrt(earth->mass * (2 / rA - 1 / a));
    Orbit skim({rA, 0}, {0, vA}, 0, earth, nullptr);
    EXPECT_NEAR(skim.periapsis, H, 1e-3);
    EXPECT_TRUE(std::isinf(skim.stopTimeWarpTime));
}

}  // namespace
}  // namespace apo::orbits
