// Orbit-line packs drawn from real chains: the closed ellipse and the arcs lie on the conic of
// the state they came from (its eccentricity vector and angular momentum worked out here, not
// by the game's conic), an encounter arc ends on the target's sphere of influence, and the
// visibility rules by conic kind. Also the transfer-window bands and the closest approach.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "map/map_markers.h"
#include "map/map_view.h"
#include "map/orbit_lines.h"
#include "orbits/loaded_system.h"
#include "orbits/transfer_window.h"

namespace apo::map {
namespace {

using orbits::Orbit;
using orbits::testing::System;

const CelestialBodyData& Body(const char* name) {
    return *System().Find(name);
}

// The conic through a state, from first principles: r(theta) = l / (1 + e cos(theta - w)).
struct Conic {
    double l, e, w;
    Conic(const Double3& r, const Double3& v, double mu) {
        const double h = r.x * v.y - r.y * v.x;
        const double rm = r.magnitude2d();
        const double ex = (v.y * h) / mu - r.x / rm, ey = (-v.x * h) / mu - r.y / rm;
        e = std::hypot(ex, ey);
        w = std::atan2(ey, ex);
        l = h * h / mu;
    }
    // Relative error of a point (map units) against the conic.
    double Error(const Double3& p) const {
        const Double3 m = p * kMapScale;
        const double theta = std::atan2(m.y, m.x);
        const double expected = l / (1 + e * std::cos(theta - w));
        return std::fabs(m.magnitude2d() / expected - 1);
    }
};

// A clockwise Hohmann transfer from a 100 km orbit of Earth that meets the Moon near its
// apoapsis: the state at time 0.
void MoonTransfer(Double3& r, Double3& v) {
    const auto& earth = Body("Earth");
    const auto& moon = Body("Moon");
    const double r0 = earth.radius + 100000, r1 = moon.orbitData.orbitHeightM();
    const double a = (r0 + r1) / 2;
    const double T = std::numbers::pi * std::sqrt(a * a * a / earth.mass);
    const double lead = 0.3 * moon.orbitData.SOI / r1;
    const double theta = moon.orbitData._meanMotion * T - std::numbers::pi - lead;
    const double speed = std::sqrt(earth.mass * (2 / r0 - 1 / a));
    r = {r0 * std::cos(theta), r0 * std::sin(theta), 0};
    v = {speed * std::sin(theta), -speed * std::cos(theta), 0};
}

TEST(OrbitLines, AClosedOrbitIsOneEllipseOnItsConic) {
    const auto& earth = Body("Earth");
    const double r0 = earth.radius + 200000;
    const Double3 r{r0, 0, 0}, v{0, std::sqrt(earth.mass / r0) * 1.1, 0};
    Orbit::Chain chain = Orbit::CalculateOrbits(r, v, &earth, 100);
    ASSERT_EQ(chain.size(), 1u);
    OrbitLinesPack pack;
    CalculateOrbitLines(pack, chain, 100);
    EXPECT_FALSE(pack.hidden);
    ASSERT_TRUE(pack.elliptical.shown);
    for (const OrbitLine& l : pack.procedual) EXPECT_FALSE(l.shown);
    const Conic conic(r, v, earth.mass);
    ASSERT_EQ(pack.elliptical.points.size(), std::size_t(kEllipseResolution) + 1);
    double worst = 0;
    for (const Double3& p : pack.elliptical.points) worst = std::max(worst, conic.Error(p));
    EXPECT_LT(worst, 1e-5);
    // A closed loop: the last point is the first.
    EXPECT_EQ(pack.elliptical.points.front(), pack.elliptical.points.back());
    // The state's own point is on the line (the craft icon sits on its conic).
    double nearest = 1e300;
    for (const Double3& p : pack.elliptical.points)
        nearest = std::min(nearest, (p - r / kMapScale).magnitude2d());
    EXPECT_LT(nearest, 2 * std::numbers::pi * r0 / kMapScale / kEllipseResolution);
}

TEST(OrbitLines, AnEncounterArcEndsOnTheMoonsSphereOfInfluence) {
    Double3 r, v;
    MoonTransfer(r, v);
    const auto& earth = Body("Earth");
    const auto& moon = Body("Moon");
    Orbit::Chain chain = Orbit::CalculateOrbits(r, v, &earth, 0);
    ASSERT_GE(chain.size(), 2u);
    ASSERT_EQ(chain[0].orbitType, Orbit::Type::Encounter);
    ASSERT_EQ(chain[1].planet, &moon);
    OrbitLinesPack pack;
    CalculateOrbitLines(pack, chain, 0);
    const OrbitLine& arc = pack.procedual[0];
    ASSERT_TRUE(arc.shown);
    EXPECT_EQ(arc.body, &earth);
    EXPECT_FLOAT_EQ(arc.startAlpha, 0.05f);
    const Conic conic(r, v, earth.mass);
    double worst = 0;
    for (const Double3& p : arc.points) worst = std::max(worst, conic.Error(p));
    EXPECT_LT(worst, 1e-5);
    // It starts at the craft and ends where the craft crosses the Moon's SOI.
    EXPECT_LT((arc.points.front() * kMapScale - r).magnitude2d() / r.magnitude2d(), 1e-5);
    const Double3 end = arc.points.back() * kMapScale;
    const double d = (end - moon.GetPosOut(chain[0].orbitEndTime)).magnitude2d();
    EXPECT_NEAR(d / moon.orbitData.SOI, 1, 1e-5);
    // The flyby of the Moon is drawn under the Moon from the same crossing of its SOI.
    if (chain[1].orbitType == Orbit::Type::Escape) {
        const OrbitLine& flyby = pack.procedual[1];
        ASSERT_TRUE(flyby.shown);
        EXPECT_EQ(flyby.body, &moon);
        EXPECT_FLOAT_EQ(flyby.startAlpha, 0.05f);
        EXPECT_NEAR(flyby.points.front().magnitude2d() * kMapScale / moon.orbitData.SOI, 1, 1e-5);
        EXPECT_NEAR(flyby.points.back().magnitude2d() * kMapScale / moon.orbitData.SOI, 1, 1e-5);
    } else {
        EXPECT_TRUE(pack.elliptical.shown);
    }
}

TEST(OrbitLines, VisibilityByConicKind) {
    const auto& earth = Body("Earth");
    const double r0 = earth.radius + 200000;
    OrbitLinesPack pack;
    Orbit::Chain none;
    CalculateOrbitLines(pack, none, 0);
    EXPECT_TRUE(pack.hidden);

    // An escape, then the star: an arc and its continuation.
    Orbit::Chain escape =
        Orbit::CalculateOrbits({r0, 0, 0}, {0, std::sqrt(2 * earth.mass / r0) * 1.3, 0}, &earth, 0);
    ASSERT_GE(escape.size(), 2u);
    ASSERT_EQ(escape[0].orbitType, Orbit::Type::Escape);
    CalculateOrbitLines(pack, escape, 0);
    EXPECT_TRUE(pack.procedual[0].shown);
    EXPECT_FLOAT_EQ(pack.procedual[0].startAlpha, 0.05f);
    // No point beyond the hyperbola's asymptote, and every point inside the SOI (+ a hair).
    for (const Double3& p : pack.procedual[0].points)
        EXPECT_LT(p.magnitude2d() * kMapScale, earth.orbitData.SOI * (1 + 1e-6));

    // Nearly parabolic: nothing; a fourth conic is never drawn.
    Orbit::Chain parabolic = Orbit::CalculateOrbits(
        {r0, 0, 0}, {0, std::sqrt(2 * earth.mass / r0) * (1 - 2.5e-8), 0}, &earth, 0);
    ASSERT_FALSE(parabolic.empty());
    parabolic.erase(parabolic.begin() + 1, parabolic.end());
    parabolic[0].eccentricity = 0.99999995;
    CalculateOrbitLines(pack, parabolic, 0);
    EXPECT_FALSE(pack.elliptical.shown);
    EXPECT_FALSE(pack.procedual[0].shown);

    // Back to nothing: everything hidden, and hiding again does nothing more.
    CalculateOrbitLines(pack, none, 0);
    EXPECT_TRUE(pack.hidden);
    EXPECT_FALSE(pack.procedual[0].shown);
    EXPECT_TRUE(pack.procedual[0].points.empty());
}

TEST(OrbitLines, BodyOrbitLineStartsAtTheBodyAndTrailsIt) {
    const auto& moon = Body("Moon");
    for (double t : {0.0, 1e5, 3.0e9}) {
        const auto pts = BodyOrbitLine(moon, t, 100);
        ASSERT_EQ(pts.size(), 101u);
        const Double3 at = moon.GetPosOut(t) / kMapScale;
        EXPECT_LT((pts.front() - at).magnitude2d() / at.magnitude2d(), 1e-9) << t;
        EXPECT_EQ(pts.front(), pts.back());
        // The second point lies behind the body: where it was a moment ago.
        const Double3 before = moon.GetPosOut(t - 1000) / kMapScale;
        const Double3 after = moon.GetPosOut(t + 1000) / kMapScale;
        EXPECT_LT((pts[1] - before).magnitude2d(), (pts[1] - after).magnitude2d());
    }
}

TEST(MapMarkers, TransferToTheMoonShowsABurnArcAndAClosestApproach) {
    const auto& earth = Body("Earth");
    const auto& moon = Body("Moon");
    const double r0 = earth.radius + 100000;
    // A clockwise parking orbit, like the Moon's motion.
    Orbit::Chain parking =
        Orbit::CalculateOrbits({r0, 0, 0}, {0, -std::sqrt(earth.mass / r0), 0}, &earth, 500);
    const auto data = orbits::TransferWindow::Data::GetTransferType(&earth, &moon);
    ASSERT_EQ(data.transferType, orbits::TransferWindow::TransferType::ToSatellite);
    const auto band = OrbitMarker(parking, data, 500);
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(band->parent, &earth);
    for (int k = 0; k < Band::kPairs; ++k) {
        EXPECT_NEAR(band->vertices[2 * k].magnitude2d() * kMapScale / r0, 1, 1e-6);
        EXPECT_NEAR(band->vertices[2 * k + 1].magnitude2d() / band->vertices[2 * k].magnitude2d(),
                    0.915, 1e-9);
    }
    // No band for a parking orbit above three quarters of the Moon's.
    const double high = moon.orbitData.orbitHeightM() * 0.8;
    Orbit::Chain far =
        Orbit::CalculateOrbits({high, 0, 0}, {0, -std::sqrt(earth.mass / high), 0}, &earth, 500);
    EXPECT_FALSE(OrbitMarker(far, data, 500).has_value());

    // A transfer that meets the Moon: its closest approach runs from the periapsis about the
    // Moon to the Moon's centre, under the Moon.
    Double3 r, v;
    MoonTransfer(r, v);
    Orbit::Chain chain = Orbit::CalculateOrbits(r, v, &earth, 0);
    const auto line = ClosestApproachToPlanet(chain, &moon, 0, 5000);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->parent, &moon);
    EXPECT_EQ(line->b, Double3::zero);
    EXPECT_LT(line->a.magnitude2d() * kMapScale, moon.orbitData.SOI);
    EXPECT_GE(line->dashes, 1);
}

TEST(MapMarkers, PlanetBandSpansItsWedgeOnTheNeighboursOrbit) {
    const auto data = orbits::TransferWindow::Data::GetTransferType(&Body("Earth"), &Body("Mars"));
    ASSERT_EQ(data.transferType, orbits::TransferWindow::TransferType::ToNeighbour);
    // A game a century old still places it within a float's step of the exact angle.
    for (double t : {0.0, 3.15e9}) {
        const auto band = PlanetMarker(data, t, 10);
        ASSERT_TRUE(band.has_value());
        EXPECT_EQ(band->parent, &Body("Sun"));
        const double r1 = Body("Earth").orbitData.orbitHeightM() / kMapScale;
        EXPECT_NEAR(band->vertices[0].magnitude2d() / r1, 1, 1e-9);
        const double expected = std::remainder(
            data.phaseAngle + t * Body("Mars").orbitData._meanMotion, 2 * std::numbers::pi);
        const double got = std::atan2(band->vertices[0].y, band->vertices[0].x);
        EXPECT_NEAR(std::remainder(got - expected, 2 * std::numbers::pi), 0, 1e-5) << t;
        // Zoomed in it is faint, zoomed out to the orbit it is at its strongest.
        EXPECT_NEAR(band->alpha, 0.05f + 0.2f * float(10 / (r1 * 0.5)), 1e-6);
        EXPECT_NEAR(PlanetMarker(data, t, r1)->alpha, 0.25f, 1e-6);
    }
}

}  // namespace
}  // namespace apo::map

namespace apo::map {
namespace {

// The craft on its clockwise circular parking orbit at the middle of the burn band, after a
// prograde burn to `speed`; the chain that follows, on rails from time t.
Orbit::Chain BurnAtMarker(const CelestialBodyData& body, double r0, double t,
                          const orbits::TransferWindow::Data& data, double speed) {
    Orbit::Chain parking =
        Orbit::CalculateOrbits({r0, 0, 0}, {0, -std::sqrt(body.mass / r0), 0}, &body, t);
    const auto band = OrbitMarker(parking, data, t);
    if (!band) return {};
    // The middle of the band's outer edge.
    const Double3 mid = band->vertices[Band::kPairs - 1 + (Band::kPairs - 1) % 2];
    const double theta = std::atan2(mid.y, mid.x);
    const Double3 r{r0 * std::cos(theta), r0 * std::sin(theta), 0};
    const Double3 v{speed * std::sin(theta), -speed * std::cos(theta), 0};
    return Orbit::CalculateOrbits(r, v, &body, t);
}

TEST(MapMarkers, ABurnAtTheEjectionMarkerReachesMars) {
    const auto& earth = Body("Earth");
    const auto& mars = Body("Mars");
    const auto data = orbits::TransferWindow::Data::GetTransferType(&earth, &mars);
    const double r0 = earth.radius + 100000;
    // The Hohmann ellipse's speed at Earth's orbit, less Earth's own: the excess to leave with.
    const double r1 = earth.orbitData.orbitHeightM(), r2 = mars.orbitData.orbitHeightM();
    const double a = (r1 + r2) / 2;
    const double w = std::sqrt(Body("Sun").mass * (2 / r1 - 1 / a));
    const double excess = w - std::fabs(earth.orbitData.orbitalVelocity);
    const double speed = std::sqrt(excess * excess + 2 * earth.mass / r0);
    for (double t : {1000.0, 4.0e7}) {
        Orbit::Chain chain = BurnAtMarker(earth, r0, t, data, speed);
        ASSERT_GE(chain.size(), 2u) << t;
        ASSERT_EQ(chain[0].orbitType, Orbit::Type::Escape);
        ASSERT_EQ(chain[1].planet, &Body("Sun"));
        EXPECT_NEAR(chain[1].apoapsis / r2, 1, 0.03) << t;
        EXPECT_NEAR(chain[1].periapsis / r1, 1, 0.03) << t;
    }
}

TEST(MapMarkers, ABurnAtTheEjectionMarkerMeetsTheMoonAndTheMapShowsIt) {
    const auto& earth = Body("Earth");
    const auto& moon = Body("Moon");
    const auto data = orbits::TransferWindow::Data::GetTransferType(&earth, &moon);
    const double r0 = earth.radius + 100000, r1 = moon.orbitData.orbitHeightM();
    const double speed = std::sqrt(earth.mass * (2 / r0 - 2 / (r0 + r1)));
    for (double t : {500.0, 3.0e6}) {
        Orbit::Chain chain = BurnAtMarker(earth, r0, t, data, speed);
        ASSERT_FALSE(chain.empty()) << t;
        EXPECT_NEAR(chain[0].apoapsis / r1, 1, 0.03) << t;
        ASSERT_EQ(chain[0].orbitType, Orbit::Type::Encounter) << t;
        EXPECT_EQ(chain[0].nextPlanet, &moon);
        // The map draws the arc to the Moon and the closest approach there.
        OrbitLinesPack pack;
        CalculateOrbitLines(pack, chain, t);
        EXPECT_TRUE(pack.procedual[0].shown);
        const auto line = ClosestApproachToPlanet(chain, &moon, t, 3000);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->parent, &moon);
    }
}

}  // namespace
}  // namespace apo::map
