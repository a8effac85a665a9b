// Transfer windows and closest approaches, checked against the geometry they stand for.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "loaded_system.h"
#include "orbits/closest_approach.h"
#include "orbits/kepler.h"
#include "orbits/orbit.h"
#include "orbits/solar_system.h"
#include "orbits/transfer_window.h"

namespace apo::orbits {
namespace {

constexpr double kPi = 3.141592653589793;
using Type = TransferWindow::TransferType;

using testing::System;

const CelestialBodyData* B(const char* name) {
    return System().Find(name);
}

TEST(TransferWindow, KindOfTransfer) {
    struct Case {
        const char *from, *to;
        Type type;
        const char *first, *second;
    } cases[] = {
        {"Earth", "Earth", Type::None, nullptr, nullptr},
        {"Earth", "Sun", Type::None, nullptr, nullptr},
        {"Sun", "Earth", Type::None, nullptr, nullptr},
        {"Earth", "Moon", Type::ToSatellite, nullptr, nullptr},
        {"Moon", "Earth", Type::ToParent, nullptr, nullptr},
        {"Earth", "Mars", Type::ToNeighbour, "Earth", "Mars"},
        {"Phobos", "Deimos", Type::ToNeighbour, "Phobos", "Deimos"},
        {"Moon", "Mars", Type::ToNeighbour, "Earth", "Mars"},
        {"Earth", "Phobos", Type::ToNeighbour, "Earth", "Mars"},
        {"Moon", "Io", Type::ToNeighbour, "Earth", "Jupiter"},
    };
    for (const auto& c : cases) {
        auto d = TransferWindow::Data::GetTransferType(B(c.from), B(c.to));
        EXPECT_EQ(d.transferType, c.type) << c.from << " -> " << c.to;
        if (c.type != Type::ToNeighbour) {
            EXPECT_TRUE(std::isnan(d.phaseAngle));
            continue;
        }
        EXPECT_EQ(d.firstNeighbour, B(c.first)) << c.from << " -> " << c.to;
        EXPECT_EQ(d.secondNeighbour, B(c.second)) << c.from << " -> " << c.to;
        // Hohmann: the target must lead by pi minus its travel during half the transfer.
        double r1 = B(c.first)->orbitData.orbitHeightM(),
               r2 = B(c.second)->orbitData.orbitHeightM();
        double mu = B(c.first)->parentBody->mass, a = (r1 + r2) / 2;
        double halfTransfer = kPi * std::sqrt(a * a * a / mu);
        double travel = std::sqrt(mu / (r2 * r2 * r2)) * halfTransfer;
        EXPECT_NEAR(d.phaseAngle, kPi - travel, 1e-9) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(TransferWindow::Data::GetTransferType(nullptr, B("Earth")).transferType, Type::None);
}

TEST(TransferWindow, Markers) {
    const CelestialBodyData* earth = B("Earth");
    const double r = earth->radius + 200e3, v = std::sqrt(earth->mass / r);
    Orbit::Chain parking = Orbit::CalculateOrbits({r, 0}, {0, v}, earth, 1000);
    ASSERT_EQ(parking.size(), 1u);

    auto toMars = TransferWindow::Data::GetTransferType(earth, B("Mars"));
    auto wedge = TransferWindow::PlanetMarkerDegrees(toMars, 1000);
    ASSERT_TRUE(wedge.has_value());
    EXPECT_NEAR(*wedge, (toMars.phaseAngle + 1000 * B("Mars")->orbitData._meanMotion) * 57.29578,
                1e-3);
    auto burn = TransferWindow::PositionOrbitMarker(parking, toMars, 1000);
    ASSERT_TRUE(burn.has_value());
    EXPECT_TRUE(std::isfinite(burn->angle));
    EXPECT_DOUBLE_EQ(burn->ejectionOrbitHeight,
                     std::min(1.35 * parking[0].periapsis, parking[0].apoapsis));

    // At a moon, an interplanetary transfer gets no burn marker.
    const CelestialBodyData* moon = B("Moon");
    double rm = moon->radius + 50e3;
    Orbit::Chain atMoon = Orbit::CalculateOrbits({rm, 0}, {0, std::sqrt(moon->mass / rm)}, moon, 0);
    auto moonToMars = TransferWindow::Data::GetTransferType(moon, B("Mars"));
    EXPECT_FALSE(TransferWindow::PositionOrbitMarker(atMoon, moonToMars, 0).has_value());
    EXPECT_FALSE(
        TransferWindow::PlanetMarkerDegrees(TransferWindow::Data::GetTransferType(earth, moon), 0)
            .has_value());

    // To a satellite: the phase angle of a Hohmann transfer from the parking radius, unless the
    // parking orbit is already above three quarters of the moon's orbit.
    auto toMoon = TransferWindow::Data::GetTransferType(earth, moon);
    auto local = TransferWindow::PositionOrbitMarker(parking, toMoon, 0);
    ASSERT_TRUE(local.has_value());
    EXPECT_NEAR(local->angle,
                Kepler::GetPhaseAngle(local->ejectionOrbitHeight, moon->orbitData.orbitHeightM()),
                1e-6);
    double high = 0.8 * moon->orbitData.orbitHeightM();
    Orbit::Chain far =
        Orbit::CalculateOrbits({high, 0}, {0, std::sqrt(earth->mass / high)}, earth, 0);
    ASSERT_FALSE(far.empty());
    EXPECT_FALSE(
        TransferWindow::UpdateLocalTransferWindowMarker(high, far[0], toMoon, 0).has_value());
}

// The bisection inside the ejection angle must find the departure hyperbola with the wanted
// periapsis: rebuild it here with an independent bisection on the light orbit.
TEST(TransferWindow, EjectionAngleGivesTheWantedPeriapsis) {
    const CelestialBodyData* earth = B("Earth");
    const double soi = earth->orbitData.SOI, target = earth->radius + 300e3;
    for (double speed : {800.0, 1500.0, 3000.0}) {
        double lo = 0, hi = kPi / 2;
        for (int i = 0; i < 80; ++i) {
            double mid = (lo + hi) / 2;
            Orbit o({soi, 0}, {speed * std::cos(mid), speed * std::sin(mid)}, earth);
            (o.periapsis > target ? hi : lo) = mid;
        }
        Orbit o({soi, 0}, {speed * std::cos(lo), speed * std::sin(lo)}, earth);
        double expected = lo - o.argumentOfPeriapsis;
        EXPECT_NEAR(Kepler::GetEjectionAngle(speed, target, earth->mass, soi), expected, 1e-3)
            << speed;
    }
}

TEST(ClosestApproach, ToABody) {
    const CelestialBodyData* earth = B("Earth");
    const CelestialBodyData* moon = B("Moon");
    const double R = moon->orbitData.orbitHeightM();
    // Crossing the Moon's orbit: both crossings are candidates, and the line joins the craft
    // at the nearer one to the Moon at that moment.
    const double rp = earth->radius + 300e3, ra = 1.3 * R, a = (rp + ra) / 2;
    const double vp = std::sqrt(earth->mass * (2 / rp - 1 / a));
    Orbit::Chain chain{Orbit({0, -rp}, {-vp, 0}, 500, earth, nullptr)};
    Orbit& o = chain[0];
    ASSERT_EQ(o.orbitType, Orbit::Type::Eternal) << "pick an orbit that misses the Moon";
    auto line = ClosestApproach::DrawClosestApproachPlanet(chain, moon, 500);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->markerParent, earth);
    EXPECT_NEAR(line->posA.magnitude2d(), R, 1e-3 * R);
    // Independently: scan the first revolution for the two times the craft is at radius R.
    double best = INFINITY;
    double prev = o.GetPosOut(500).magnitude2d();
    for (double t = 500 + 10; t < 500 + o._period; t += 10) {
        double r = o.GetPosOut(t).magnitude2d();
        if ((prev - R) * (r - R) <= 0) {
            double lo = t - 10, hi = t;
            for (int i = 0; i < 60; ++i) {
                double mid = (lo + hi) / 2;
                ((o.GetPosOut(mid).magnitude2d() - R) * (prev - R) > 0 ? lo : hi) = mid;
            }
            best = std::min(best, (o.GetPosOut(hi) - moon->GetPosOut(hi)).magnitude2d());
        }
        prev = r;
    }
    EXPECT_NEAR((line->posA - line->posB).magnitude2d(), best, 1e-3 * R);

    // An orbit that stays far inside the Moon's orbit draws nothing.
    const double low = earth->radius + 500e3;
    Orbit::Chain near{Orbit({low, 0}, {0, std::sqrt(earth->mass / low)}, 0, earth, nullptr)};
    EXPECT_FALSE(ClosestApproach::DrawClosestApproachPlanet(near, moon, 0).has_value());
    // A conic around the target itself: periapsis to the centre.
    const double rm = moon->radius + 40e3;
    Orbit::Chain around{Orbit({rm, 0}, {0, std::sqrt(moon->mass / rm)}, 0, moon, nullptr)};
    auto own = ClosestApproach::DrawClosestApproachPlanet(around, moon, 0);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->posB, Double3::zero);
    EXPECT_NEAR(own->posA.magnitude2d(), around[0].periapsis, 1e-6);
}

TEST(ClosestApproach, BetweenCraft) {
    const CelestialBodyData* earth = B("Earth");
    const double r1 = earth->radius + 300e3, r2 = earth->radius + 320e3;
    Orbit::Chain a{Orbit({r1, 0}, {0, std::sqrt(earth->mass / r1)}, 0, earth, nullptr)};
    Orbit::Chain b{Orbit({0, r2}, {-std::sqrt(earth->mass / r2), 0}, 0, earth, nullptr)};
    auto line = ClosestApproach::DrawClosestApproachVessel(a, b, 0);
    ASSERT_TRUE(line.has_value());
    // Two near-circular coplanar orbits come no closer than the gap between their radii.
    EXPECT_GE((line->posA - line->posB).magnitude2d(), 20e3 - 1);
    // Escaping craft get no line.
    Orbit::Chain away =
        Orbit::CalculateOrbits({r1, 0}, {0, 2 * std::sqrt(earth->mass / r1)}, earth, 0);
    ASSERT_NE(away[0].orbitType, Orbit::Type::Eternal);
    EXPECT_FALSE(ClosestApproach::DrawClosestApproachVessel(away, b, 0).has_value());

    auto g = ClosestApproach::SetLine({1e4, 0}, {3e4, 0}, 0.5);
    EXPECT_EQ(g.pointA.x, 1.0f);
    EXPECT_EQ(g.pointB.x, 3.0f);
    EXPECT_FLOAT_EQ(g.dashRepeat.x, 2 / 0.5 * 80 + 0.6f);
    EXPECT_EQ(ClosestApproach::SetLine({0, 0}, {1, 0}, 0).dashRepeat.x, 1.6f);
}

}  // namespace
}  // namespace apo::orbits
