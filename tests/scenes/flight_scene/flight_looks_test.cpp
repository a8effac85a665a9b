// What the flight view looks like, measured on pictures the software renderer draws: the ground
// against the terrain's own samples, the sky against the air's density, the flame against the
// ground line; and the thrust shake against its bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "orbits/celestial_body_data.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_camera.h"
#include "scenes/flight_scene/flight_draw.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_scene_harness.h"
#include "scenes/flight_scene/ground_draw.h"
#include "scenes/flight_scene/sky.h"
#include "terrain/body_terrain.h"
#include "terrain/planet_manager.h"

namespace apo::game::flight {
namespace {

using orbits::CelestialBodyData;

CelestialBodyData AirBody(double curve, double density) {
    CelestialBodyData b;
    b.bodyName = "Test";
    b.radius = 100000;
    auto& a = b.atmosphereData;
    a.hasAtmosphere = true;
    a.atmosphereHeightM = 30000;
    a.atmoCurvePow = curve;
    a.atmoDensity = density;
    a.gradientHightMultiplier = 1.4;
    a.maxAtmosphereFade = 0.8f;
    a.closeColor = {0.45f, 0.7f, 1, 1};
    a.farColor = {0.05f, 0.1f, 0.3f, 0};
    a.atmosphereGradient = {
        {0, {0.45f, 0.7f, 1, 1}}, {0.6f, {0.25f, 0.4f, 0.65f, 0.5f}}, {1, {0.05f, 0.1f, 0.3f, 0}}};
    return b;
}

TEST(Sky, AirLeftFollowsTheDensityCurve) {
    struct Case {
        double curve, density;
    };
    for (const Case c : {Case{9, 0.012}, Case{3, 1}, Case{0, 0}}) {
        const CelestialBodyData body = AirBody(c.curve, c.density);
        const double H = body.atmosphereData.atmosphereHeightM;
        for (double h = -100; h <= H + 500; h += 250) {
            // Independent reference: the exponential air above the top's density, normalised.
            double expected;
            if (h <= 0) {
                expected = 1;
            } else if (h >= H) {
                expected = 0;
            } else if (c.density > 0 && c.curve > 0) {
                const double top = std::exp(-c.curve);
                expected = (std::exp(-c.curve * h / H) - top) / (1 - top);
            } else {
                expected = 1 - h / H;
            }
            EXPECT_NEAR(AirLeft(body, h), expected, 1e-5) << c.curve << " at " << h;
        }
    }
    CelestialBodyData airless;
    EXPECT_EQ(AirLeft(airless, 0), 0);
}

TEST(Sky, FadesWithoutAJumpFromTheGroundToSpace) {
    const CelestialBodyData body = AirBody(9, 0.012);
    const double H = body.atmosphereData.atmosphereHeightM;
    const render::Color ground = SkyColor(body, 0, 0);
    EXPECT_NEAR(ground.r, 0.45f, 1e-3);
    EXPECT_NEAR(ground.b, 1.0f, 1e-3);
    float previous = SkyBrightness(ground), biggestStep = 0;
    for (double h = 10; h <= H + 1000; h += 10) {
        const float now = SkyBrightness(SkyColor(body, h, 0));
        EXPECT_LE(now, previous + 1e-6f) << "darkens all the way up, at " << h;
        biggestStep = std::max(biggestStep, previous - now);
        previous = now;
    }
    EXPECT_LT(biggestStep, 0.02f) << "no step of a visible size";
    EXPECT_EQ(SkyBrightness(SkyColor(body, H, 0)), 0) << "black at the top of the air";
    // Zoomed out to where the far view takes over, the sky is all but space already.
    EXPECT_LT(SkyBrightness(SkyColor(body, 0, 0.8f)), 0.25f);
    EXPECT_GT(SkyBrightness(SkyColor(body, 0, 0.4f)), SkyBrightness(SkyColor(body, 0, 0.8f)));
}

TEST(ThrustShake, StaysInsideItsCircleAndRepeats) {
    for (float thrust : {0.0f, 125.0f, 680.0f, -200.0f}) {
        std::mt19937 a(7), b(7);
        const float bound = std::fabs(thrust) * 1.5e-05f;
        double sum = 0;
        constexpr int kDraws = 4000;
        for (int i = 0; i < kDraws; ++i) {
            const Vec2 s = ThrustShake(thrust, a);
            const Vec2 t = ThrustShake(thrust, b);
            EXPECT_EQ(s.x, t.x);
            EXPECT_EQ(s.y, t.y);
            EXPECT_LE(s.Length(), bound * 1.0001f);
            sum += s.Length();
        }
        // Uniform over the disc: the mean distance from the centre is two thirds of the radius.
        EXPECT_NEAR(sum / kDraws, bound * 2.0 / 3.0, bound * 0.03 + 1e-12) << thrust;
    }
}

// The flight scene with the orbiter on the pad, drawn into an offscreen 720x1280 picture.
struct FlightLooks : FlightSceneHarness {
    static constexpr int kWidth = 720, kHeight = 1280;
    static constexpr std::uint32_t kClear = 0xFF00FFFFu;  // magenta: nothing drawn here

    void SetUp() override {
        render::Renderer::Options o;
        o.clearColor = {1, 0, 1, 1};
        renderer = render::Renderer::Offscreen(kWidth, kHeight, o);
        camera.viewport = {kWidth, kHeight};
        Launch(Design("orbiter.json"));
        ASSERT_TRUE(controller->HasMainVessel());
    }

    std::array<Vec2, 4> View() const {
        std::array<Vec2, 4> out;
        const Vec2 corners[4] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
        for (int i = 0; i < 4; ++i) {
            const Vec2 c{(corners[i].x - kWidth / 2.0f) * 1.1f + kWidth / 2.0f,
                         (corners[i].y - kHeight / 2.0f) * 1.1f + kHeight / 2.0f};
            out[std::size_t(i)] = camera.ScreenToWorldPlane(c, 0);
        }
        return out;
    }
    std::vector<std::uint32_t> Draw(const render::DrawList& list) {
        renderer->Draw(list, camera);
        return renderer->ReadPixels();
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int yDown) {
        return px[std::size_t(yDown) * kWidth + std::size_t(x)];
    }

    // The terrain's surface in screen rows (from the top) for each column, from the terrain's
    // own samples on the finest sampling grid: independent of the chunks and their meshes.
    std::vector<float> SurfaceRows() const {
        const terrain::BodyTerrain& t = *controller->Planets()->loadedTerrain();
        const orbits::Double3 offset = controller->State().positionOffset;
        const double R = controller->loadedPlanet->radius;
        const double n = t.Length();
        const orbits::Double3 focus = controller->MainFlight()->GetGlobalPosition();
        const double middle = std::atan2(focus.y, focus.x) / (2 * std::numbers::pi) * n;
        const double reach =
            double(controller->cameraDistanceGame) * 1.5 / (2 * std::numbers::pi * R) * n;
        const double step = 1.0 / 32;  // the finest level's samples per height-map unit
        std::vector<Vec2> line;
        for (double x = std::floor((middle - reach) / step) * step; x <= middle + reach;
             x += step) {
            const double r = t.GetTerrainSamples(x, 1, 1, true)[0];
            const double a = 2 * std::numbers::pi * x / n;
            const Vec3 s = camera.WorldToScreen(
                {float(r * std::cos(a) - offset.x), float(r * std::sin(a) - offset.y), 0});
            line.push_back({s.x, float(kHeight) - s.y});
        }
        std::sort(line.begin(), line.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
        std::vector<float> rows(kWidth, -1);
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            for (int x = int(std::ceil(line[i].x)); x <= int(std::floor(line[i + 1].x)); ++x)
                if (x >= 0 && x < kWidth) {
                    const float u = (float(x) + 0.5f - line[i].x) / (line[i + 1].x - line[i].x);
                    rows[std::size_t(x)] = line[i].y + (line[i + 1].y - line[i].y) * u;
                }
        return rows;
    }

    std::unique_ptr<render::Renderer> renderer;
};

TEST_F(FlightLooks, GroundMeetsTheTerrainSamplesWithoutStepsOrCracks) {
    for (float distance : {23.0f, 1500.0f, 40000.0f}) {
        controller->SetCameraDistance(distance);
        Frames(2);
        render::DrawList list;
        DrawGround(list, *controller->Planets(), controller->cameraDistanceGame,
                   controller->State().positionOffset, View(), 0);
        const auto px = Draw(list);
        const std::vector<float> surface = SurfaceRows();
        // The rim line is centred on the surface: its top is half its width above it.
        const float ppm = float(kHeight) / (2 * std::tan(30 * std::numbers::pi_v<float> / 180) *
                                            controller->cameraDistanceGame);
        const float halfRim = std::max(0.4f, distance * 0.012f) * ppm / 2;
        int worst = 0, cracks = 0, previousTop = -1, biggestJump = 0;
        for (int x = 0; x < kWidth; ++x) {
            int top = -1;
            for (int y = 0; y < kHeight && top < 0; ++y)
                if (At(px, x, y) != kClear) top = y;
            ASSERT_GE(top, 0) << "column " << x << " at " << distance << " m has no ground";
            ASSERT_GE(surface[std::size_t(x)], 0);
            const float expected = surface[std::size_t(x)] - halfRim;
            worst = std::max(worst, int(std::lround(std::fabs(float(top) - expected))));
            if (previousTop >= 0) biggestJump = std::max(biggestJump, std::abs(top - previousTop));
            previousTop = top;
            for (int y = top; y < kHeight; ++y) cracks += At(px, x, y) == kClear;
        }
        EXPECT_LE(worst, 2) << "ground line off the terrain at " << distance << " m";
        EXPECT_LE(biggestJump, 2) << "a step in the ground line at " << distance << " m";
        EXPECT_EQ(cracks, 0) << "background shows through the ground at " << distance << " m";
    }
}

TEST_F(FlightLooks, OnThePadTheSkyIsTheAirsColourAndTheFlameStopsAtTheGround) {
    controller->SetThrottleLevel(1);
    controller->ToggleThrottle();
    controller->ActivateStage();
    // Two thirds of a second after ignition the rocket has risen a little off the pad.
    Frames(40);
    ASSERT_TRUE(controller->view.throttleOn);
    ASSERT_GT(controller->State().mainVesselTerrainHeight, 5.3);
    ASSERT_LT(controller->State().mainVesselTerrainHeight, 12);
    render::DrawList list;
    DrawFlightWorld(list, *controller, controller->GetCamera(), {kWidth, kHeight});
    const auto px = Draw(list);
    // The sky at the top of the screen: the air's colour at the craft's height.
    const render::Color sky =
        SkyColor(*controller->loadedPlanet, controller->State().mainVesselHeight, 0);
    const std::uint32_t top = At(px, 5, 5);
    EXPECT_NEAR(int(top >> 24), sky.r * 255, 2);
    EXPECT_NEAR(int((top >> 16) & 0xFF), sky.g * 255, 2);
    EXPECT_NEAR(int((top >> 8) & 0xFF), sky.b * 255, 2);
    // Flame-coloured pixels (orange: red high, green middling, blue low) over and under the
    // ground line, in the columns round the nozzle.
    const std::vector<float> surface = SurfaceRows();
    int above = 0, below = 0;
    for (int x = kWidth / 2 - 40; x < kWidth / 2 + 40; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            const std::uint32_t p = At(px, x, y);
            const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
            if (!(r > 215 && g > 64 && g < 178 && b < 77)) continue;
            (float(y) < surface[std::size_t(x)] + 3 ? above : below)++;
        }
    }
    EXPECT_GT(above, 50) << "the flame burns between the nozzle and the ground";
    // A flame drawn through the ground leaves thousands; the wide end of a cut flame may touch
    // a few pixels past the ground line where it meets the slope of the pad's edge.
    EXPECT_LE(below, 8) << "no flame under the ground";
}

TEST_F(FlightLooks, FromAfarThePlanetShowsItsGroundsColoursUnderItsGlow) {
    controller->SetCameraDistance(2.0e6f);
    Frames(2);
    ASSERT_TRUE(controller->view.farView);
    render::DrawList list;
    DrawFlightWorld(list, *controller, controller->GetCamera(), {kWidth, kHeight});
    const auto px = Draw(list);
    const CelestialBodyData& earth = *controller->loadedPlanet;
    const GroundColors ground = GroundColorsOf(earth);
    // The body's centre and its top edge on the screen, from its scaled-space place.
    const Vec3 centre = camera.WorldToScreen({0, 0, 0});
    const float radius =
        camera.WorldToScreen({0, float(earth.radius * kScaledSpaceScale), 0}).y - centre.y;
    ASSERT_GT(radius, 40) << "the body is large enough on the screen to tell its colours";
    auto colour = [&](float x, float yUp) {
        const std::uint32_t p = At(px, int(x), kHeight - 1 - int(yUp));
        return std::array<int, 3>{int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
    };
    auto near = [](std::array<int, 3> got, render::Color want, int tolerance) {
        return std::abs(got[0] - int(want.r * 255)) <= tolerance &&
               std::abs(got[1] - int(want.g * 255)) <= tolerance &&
               std::abs(got[2] - int(want.b * 255)) <= tolerance;
    };
    // The middle is deep rock, not the map's plain colour.
    const auto middle = colour(centre.x, centre.y);
    EXPECT_TRUE(near(middle, ground.deep, 12)) << middle[0] << "," << middle[1] << "," << middle[2];
    const render::Color map{earth.terrainData.mapColor[0], earth.terrainData.mapColor[1],
                            earth.terrainData.mapColor[2], 1};
    EXPECT_FALSE(near(middle, map, 40));
    // At the top of the ground (mountains move it a few pixels), the surface's colour.
    bool surfaceShown = false;
    for (float dy = -8; dy <= 8 && !surfaceShown; dy += 1)
        for (float dx = -20; dx <= 20 && !surfaceShown; dx += 1)
            surfaceShown = near(colour(centre.x + dx, centre.y + radius + dy), ground.surface, 30);
    EXPECT_TRUE(surfaceShown);
    // A few pixels above it, the glow of the air over black space.
    const auto glow = colour(centre.x, centre.y + radius + 3);
    EXPECT_GT(glow[2], 0);
    EXPECT_GE(glow[2], glow[0]);
}

TEST_F(FlightLooks, ThrustShakesOnlyTheNearViewWithinItsBound) {
    controller->SetThrottleLevel(1);
    controller->ToggleThrottle();
    controller->ActivateStage();
    Frames(3);
    float biggest = 0, bound = 0;
    int shaken = 0;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        const float t = controller->MainFlight()->lastStep.thrust;
        bound = std::max(bound, 2 * t * 1.5e-05f);
        const Vec3 p = controller->GetCamera().position;
        const Vec2 steady =
            controller->cameraPositionGame + controller->framingShift + controller->viewPositons;
        const float off = (Vec2{p.x, p.y} - steady).Length();
        biggest = std::max(biggest, off);
        shaken += off > 0;
    }
    EXPECT_GT(shaken, 0);
    EXPECT_LE(biggest, bound * 1.001f + 1e-6f);
    // Zoomed out to the far view, the camera stands exactly where the craft puts it.
    controller->SetCameraDistance(200000);
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        ASSERT_GT(controller->MainFlight()->lastStep.thrust, 0);
        const Vec3 p = controller->GetCamera().position;
        const Vec3 far = FarCameraPosition(controller->State().positionOffset,
                                           controller->cameraPositionGame, 200000);
        EXPECT_EQ(p.x, far.x);
        EXPECT_EQ(p.y, far.y);
    }
}

}  // namespace
}  // namespace apo::game::flight
