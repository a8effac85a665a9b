// The map's first view of a flight: the body whole and the craft's conic in sight, checked
// against the apoapsis worked out from the craft's state alone (the eccentricity vector), and
// not so far out that the picture is mostly empty.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map/map_first_view.h"
#include "map/map_view.h"
#include "orbits/loaded_system.h"
#include "orbits/orbit.h"

namespace apo::map {
namespace {

using orbits::testing::System;

constexpr double kTanHalfFov = 0.57735026918962576;  // 60 degrees vertical

struct Case {
    const char* name;
    double height;       // m above the surface, the craft on the +y axis
    double speedFactor;  // horizontal speed / circular speed there
    double aspect;       // width / height of the screen
};

// Whether a body-relative point (metres) lies in the view, as a share of the half sides.
double Reach(const MapFirstView& view, double x, double y, double aspect) {
    const double halfH = view.zoom * kTanHalfFov, halfW = halfH * aspect;
    return std::max(std::abs(x / kMapScale - view.lookAt.x) / halfW,
                    std::abs(y / kMapScale - view.lookAt.y) / halfH);
}

TEST(MapFirstView, FramesTheBodyAndTheWholeOrbit) {
    const orbits::CelestialBodyData* earth = System().Find("Earth");
    ASSERT_NE(earth, nullptr);
    const double mu = earth->mass, R = earth->radius;
    const Case cases[] = {
        {"on the pad", 30, 0.0, 720.0 / 1280},
        {"suborbital hop", 40000, 0.5, 1280.0 / 720},
        {"low circular orbit", 80000, 1.0, 720.0 / 1280},
        {"low circular, landscape", 80000, 1.0, 2340.0 / 1080},
        {"elliptic to high apoapsis", 90000, 1.35, 1280.0 / 720},
        {"elliptic, portrait", 90000, 1.3, 720.0 / 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double r = R + c.height;
        const Double3 pos{0, r, 0};
        const Double3 vel{-std::sqrt(mu / r) * c.speedFactor, 0, 0};
        const orbits::Orbit orbit(pos, vel, 0, earth, nullptr);
        const MapFirstView view = FrameBodyAndOrbit(*earth, &orbit, pos, kTanHalfFov, c.aspect);
        ASSERT_TRUE(std::isfinite(view.zoom) && std::isfinite(view.lookAt.x));
        // The body's disc: its four extreme points.
        for (const auto& [x, y] : {std::pair{R, 0.0}, {-R, 0.0}, {0.0, R}, {0.0, -R}})
            EXPECT_LE(Reach(view, x, y, c.aspect), 1.0) << x << " " << y;
        EXPECT_LE(Reach(view, pos.x, pos.y, c.aspect), 1.0);
        // The apoapsis from the eccentricity vector e = ((v^2 - mu/r) r - (r.v) v) / mu.
        const double v2 = vel.x * vel.x + vel.y * vel.y;
        const double rv = pos.x * vel.x + pos.y * vel.y;
        const double ex = ((v2 - mu / r) * pos.x - rv * vel.x) / mu;
        const double ey = ((v2 - mu / r) * pos.y - rv * vel.y) / mu;
        const double e = std::hypot(ex, ey);
        const double a = 1 / (2 / r - v2 / mu);
        if (e > 1e-6) {
            const double apo = a * (1 + e);
            EXPECT_LE(Reach(view, -ex / e * apo, -ey / e * apo, c.aspect), 1.0) << apo;
        }
        // Not lost in empty space: the farthest thing framed reaches most of a half side.
        const double farthest = std::max(R, a * (1 + e));
        EXPECT_GT(farthest / kMapScale, 0.35 * view.zoom * kTanHalfFov * std::min(c.aspect, 1.0));
    }
}

TEST(MapFirstView, WithoutAnOrbitOrWithABrokenOneFramesTheBody) {
    const orbits::CelestialBodyData* moon = System().Find("Moon");
    ASSERT_NE(moon, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Double3 pad{0, moon->radius + 30, 0};
    for (const Double3 craft : {pad, Double3{nan, nan, 0}}) {
        const MapFirstView view = FrameBodyAndOrbit(*moon, nullptr, craft, kTanHalfFov, 0.5625);
        EXPECT_TRUE(std::isfinite(view.zoom));
        EXPECT_GE(view.zoom, kMinZoom);
        EXPECT_LE(view.zoom, kMaxZoom);
        EXPECT_LE(Reach(view, 0, moon->radius, 0.5625), 1.0);
        EXPECT_LE(Reach(view, moon->radius, 0, 0.5625), 1.0);
    }
}

TEST(MapFirstView, AnEscapeIsFramedUpToTheSphereOfInfluence) {
    const orbits::CelestialBodyData* earth = System().Find("Earth");
    const double r = earth->radius + 100000;
    const Double3 pos{0, r, 0}, vel{-std::sqrt(2 * earth->mass / r) * 1.2, 0, 0};
    const orbits::Orbit orbit(pos, vel, 0, earth, nullptr);
    const MapFirstView view = FrameBodyAndOrbit(*earth, &orbit, pos, kTanHalfFov, 1.0);
    const double soi = earth->orbitData.SOI / kMapScale;
    EXPECT_TRUE(std::isfinite(view.zoom));
    // Out to the edge of the sphere of influence and no further.
    EXPECT_GT(view.zoom * kTanHalfFov, soi * 0.5);
    EXPECT_LT(view.zoom * kTanHalfFov, soi * 2 * 1.4);
}

// A view kept from a save is worth opening on only when it shows the body whole and the craft:
// one left close in on the craft (a straight line and a marker) or one that lost the craft is
// not; the framed first view always is.
TEST(MapFirstView, ASavedViewIsKeptOnlyWhenItShowsTheBodyAndTheCraft) {
    const orbits::CelestialBodyData* earth = System().Find("Earth");
    ASSERT_NE(earth, nullptr);
    const double r = earth->radius + 164000;
    const Double3 pos{0, r, 0}, vel{-std::sqrt(earth->mass / r) * 0.9, 0, 0};
    const orbits::Orbit orbit(pos, vel, 0, earth, nullptr);
    const double aspect = 720.0 / 1280;
    MapView view(System());
    view.InitializeMap(earth);
    const Double3 craftHelio = view.HelioPosition(earth) + pos / kMapScale;
    const double R = earth->radius / kMapScale, c = r / kMapScale;
    struct Saved {
        const char* name;
        Double3 lookAt;  // relative to the body, map units
        double zoom;
        bool shows;
    };
    const MapFirstView framed = FrameBodyAndOrbit(*earth, &orbit, pos, kTanHalfFov, aspect);
    const Saved cases[] = {
        {"close in on the craft", pos / kMapScale, 0.5, false},
        {"the body whole, the craft just over the top",
         {0, -R, 0},
         (2 * R + (c - R) / 2) / kTanHalfFov,
         false},
        {"framed", framed.lookAt, framed.zoom, true},
        {"far out over the body", {0, 0, 0}, 20000, true},
    };
    for (const Saved& c : cases) {
        SCOPED_TRACE(c.name);
        view.Follow(earth);
        view.mapPosition = {c.lookAt.x, c.lookAt.y, -c.zoom};
        EXPECT_EQ(ViewShowsBodyAndCraft(view, *earth, craftHelio, kTanHalfFov, aspect), c.shows);
    }
}

}  // namespace
}  // namespace apo::map
