// The map's view on the game's own solar system: the zoom limits and refusals, following that
// switches bodies without moving the picture, the fading of lines and labels, and taps that
// pick the nearer visible label.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "map/map_view.h"
#include "orbits/loaded_system.h"

namespace apo::map {
namespace {

using orbits::testing::System;

const CelestialBodyData* Body(const char* name) {
    return System().Find(name);
}

// Where every body is drawn on a 1280-pixel-high screen, in pixels from its centre, with the
// single-precision steps the drawing takes (frame position and camera as floats).
std::vector<std::pair<double, double>> ScreenPositions(const MapView& v) {
    const Double3 cam = v.CameraPosition();
    const double pixelsPerUnit = 1280 / (2 * std::tan(3.14159265358979 / 6) * v.Zoom());
    std::vector<std::pair<double, double>> out;
    for (const CelestialBodyData* b : v.Bodies()) {
        const Double3 p = v.ToFrame(v.HelioPosition(b));
        out.push_back({(double(float(p.x)) - double(float(cam.x))) * pixelsPerUnit,
                       (double(float(p.y)) - double(float(cam.y))) * pixelsPerUnit});
    }
    return out;
}

// The largest on-screen jump of any body near the view between two pictures.
double Jump(const std::vector<std::pair<double, double>>& a,
            const std::vector<std::pair<double, double>>& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i].first) > 4000 || std::fabs(a[i].second) > 4000) continue;
        worst = std::max(worst, std::hypot(a[i].first - b[i].first, a[i].second - b[i].second));
    }
    return worst;
}

TEST(MapView, ZoomIsKeptWithinItsLimitsAndRefusesNonFiniteValues) {
    MapView v(System());
    v.globalTime = 1234.5;
    v.InitializeMap(Body("Earth"));
    struct Case {
        double request, distance;
    };
    for (Case c : {Case{-5, 5}, Case{0, double(0.15f)}, Case{1e9, 2e7}, Case{3, 3}}) {
        v.UpdateMapZoom(c.request);
        EXPECT_EQ(v.Zoom(), c.distance) << c.request;
    }
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        v.UpdateMapZoom(bad);
        EXPECT_EQ(v.Zoom(), 3);
    }
    v.UpdateMapPosition({std::nan(""), 1, 0});
    EXPECT_TRUE(std::isfinite(v.mapPosition.x));
}

TEST(MapView, FollowingTheStarAndZoomingOrPanningOutHasNoParentToAskFor) {
    MapView v(System());
    v.InitializeMap(Body("Sun"));
    v.UpdateMapZoom(2e7);
    v.UpdateMapPosition({1e9, -1e9, 0});
    EXPECT_EQ(v.following, Body("Sun"));
    EXPECT_EQ(v.Zoom(), 2e7);
}

TEST(MapView, ZoomFromACraftToTheWholeSystemAndBackNeverMovesTheBodies) {
    MapView v(System());
    v.globalTime = 8.64e6;  // a hundred days in
    v.InitializeMap(Body("Moon"));
    // Next to the Moon's surface, zoomed right in.
    v.UpdateMapPosition({0, Body("Moon")->radius / kMapScale + 2, 0});
    v.UpdateMapZoom(kMinZoom);
    ASSERT_EQ(v.following, Body("Moon"));
    std::vector<std::string> seen{"Moon"};
    double worst = 0;
    auto step = [&](double factor) {
        const auto before = ScreenPositions(v);
        const CelestialBodyData* was = v.following;
        v.UpdateMapZoom(v.Zoom() * factor);
        // Only the zoom changed: scale the earlier picture by it before comparing.
        auto expected = before;
        for (auto& p : expected) {
            p.first /= factor;
            p.second /= factor;
        }
        if (v.following != was) {
            seen.push_back(v.following->bodyName);
            worst = std::max(worst, Jump(expected, ScreenPositions(v)));
        }
    };
    while (v.Zoom() < kMaxZoom) step(1.08);
    EXPECT_EQ(v.following, Body("Sun"));
    while (v.Zoom() > kMinZoom) step(1 / 1.08);
    // Out through Earth to the star, and back down the same way.
    EXPECT_EQ(seen, (std::vector<std::string>{"Moon", "Earth", "Sun", "Earth", "Moon"}));
    EXPECT_LE(worst, 0.5);
}

TEST(MapView, PanningAwayFollowsTheParentAndPanningBackTheMoon) {
    MapView v(System());
    v.globalTime = 5e5;
    v.InitializeMap(Body("Moon"));
    const double soi = Body("Moon")->orbitData.SOI / kMapScale;
    v.UpdateMapZoom(soi * 2);
    v.UpdateMapPosition({0, 0, 0});
    const auto before = ScreenPositions(v);
    v.UpdateMapPosition({soi * 3.5, 0, 0});
    EXPECT_EQ(v.following, Body("Earth"));
    // The switch itself moved nothing: compare with the same pan done in one frame.
    const Double3 moon = Body("Moon")->GetPosOut(v.globalTime) / kMapScale;
    EXPECT_NEAR(v.mapPosition.x, moon.x + soi * 3.5, 1e-6);
    EXPECT_NEAR(v.mapPosition.y, moon.y, 1e-6);
    v.UpdateMapPosition({moon.x + soi, moon.y, 0});
    EXPECT_EQ(v.following, Body("Moon"));
    EXPECT_NEAR(v.mapPosition.x, soi, 1e-6);
    (void)before;
}

TEST(MapView, LinesFadeInAsTheViewLeavesTheFollowedBody) {
    MapView v(System());
    v.InitializeMap(Body("Earth"));
    const double soi = Body("Earth")->orbitData.SOI / kMapScale;
    v.UpdateMapZoom(soi);
    v.UpdateMapPosition({0, 0, 0});
    EXPECT_EQ(v.PlanetLinesAlpha(), 0);
    EXPECT_EQ(v.MoonLinesAlpha(), 1);
    v.UpdateMapZoom(soi * 7);  // twice 3.5 SOI: b = 1.5 clamped to 1
    EXPECT_EQ(v.PlanetLinesAlpha(), 1);
    // Labels stay within 0..1 however far out or in.
    for (double z : {double(kMinZoom), 1.0, 100.0, 1e4, 1e6, kMaxZoom}) {
        v.UpdateMapZoom(z);
        for (const CelestialBodyData* b : v.Bodies()) {
            const float a = v.LabelAlpha(b);
            EXPECT_GE(a, 0) << b->bodyName;
            EXPECT_LE(a, 1) << b->bodyName;
        }
    }
}

TEST(MapView, TapsPickTheNearerVisibleLabelAndASecondTapClearsTheTarget) {
    const CelestialBodyData* io = Body("Io");
    const CelestialBodyData* europa = Body("Europa");
    MapView v(System());
    // A moment when Io and Europa line up, so one tap lies within reach of both labels.
    double best = 1e300, when = 0;
    for (double t = 0; t < 2e7; t += 500) {
        const double d = (io->GetPosOut(t) - europa->GetPosOut(t)).magnitude2d();
        if (d < best) best = d, when = t;
    }
    v.globalTime = when;
    std::vector<std::string> messages;
    v.showMsg = [&](const std::string& m) { messages.push_back(m); };
    v.InitializeMap(Body("Jupiter"));
    v.UpdateMapZoom(80000);
    v.UpdateMapPosition({0, 0, 0});
    ASSERT_EQ(v.following, Body("Jupiter"));
    ASSERT_GT(v.LabelAlpha(io), 0.05f);
    ASSERT_GT(v.LabelAlpha(europa), 0.05f);
    const Double3 a = v.ToFrame(v.HelioPosition(io));
    const Double3 b = v.ToFrame(v.HelioPosition(europa));
    const double reach = 80000 * 0.035;
    const Double3 tap = a + (b - a) * 0.4;
    ASSERT_LT((tap - b).magnitude2d(), reach) << "both labels within reach";
    v.OnClickEmpty(tap);
    EXPECT_EQ(v.targetPlanet, io);
    EXPECT_EQ(v.LabelText(io), "►Io◄");
    EXPECT_EQ(messages, std::vector<std::string>{"Io set as target"});
    v.OnClickEmpty(a + (b - a) * 0.6);
    EXPECT_EQ(v.targetPlanet, europa);
    EXPECT_EQ(v.LabelText(io), "Io");
    v.OnClickEmpty(b);
    EXPECT_EQ(v.targetPlanet, nullptr);
    EXPECT_EQ(v.LabelText(europa), "Europa");
    // Zoomed out until Io's label has faded, a tap on Io finds Europa's label, not Io's.
    v.UpdateMapZoom(6e7 * 40 / 2.05 / kMapScale + 1000);
    ASSERT_LE(v.LabelAlpha(io), 0.05f);
    ASSERT_GT(v.LabelAlpha(europa), 0.05f);
    EXPECT_EQ(v.PointCastMapPlanets(v.ToFrame(v.HelioPosition(io))), europa);
}

}  // namespace
}  // namespace apo::map
