/*
 * Checks the heights BodyTerrain computes from profiles and noise layers, and what is built on
 * them: the query by angle, the rows of mesh points, the height maximum, and separately the
 * atmosphere colour strip. Most tests use tiny profiles or constant noise curves, so that the
 * expected height can be worked out by hand. Positions are in units along the turn and wrap at its
 * length, while angles are in degrees. Two tests run over the loaded content instead, to check
 * that real bodies close at angle 0 and that vertices agree with the height query.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "terrain/body_terrain.h"
#include "terrain/terrain_file.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

using Apply = TerrainData::PerlinaLayer::Layer::ApplyType;
using testing::Constant;
using testing::FlatData;
using testing::ProfileTerrain;

constexpr double kRadius = 100000;

TEST(TerrainSamples, NoAppliedLayerGivesTheBareRadius) {
    TerrainData d = ProfileTerrain({0.3f, 0.9f, 0.1f, 0.5f}, 2, 1);
    // Both the profile and the 500 m noise layer are switched off, so either one leaking in would
    // show against the exact comparisons below.
    d.heightMaps[0].apply = false;
    TerrainData::PerlinaLayer unused{"off", false, {{500, 1, Constant(1), Apply::AddToGlobal}}};
    d.perlinLayers.push_back(unused);
    BodyTerrain t("Test", kRadius, d);
    // The last argument chooses what is returned: true gives the radius plus the height, false the
    // height alone.
    for (double v : t.GetTerrainSamples(0.3, 2, 9, true)) EXPECT_EQ(v, kRadius);
    for (double v : t.GetTerrainSamples(0.3, 2, 9, false)) EXPECT_EQ(v, 0);
}

TEST(TerrainSamples, ProfilesInterpolateBetweenColumnsAndWrap) {
    const std::vector<float> p{0.25f, 1.0f, 0.5f, 0.0f};
    TerrainData d = ProfileTerrain(p, 2, 1);
    // Profile values are fractions of this height, so column 1 with its value 1.0 stands 800 m
    // high.
    d.heightMaps[0].height = 800;
    BodyTerrain t("Test", kRadius, d);
    struct Case {
        double x, expected;
    };
    // Between columns the height is linear: 0.5 lies midway between 0.25 and 1.0, so 0.625 * 800 =
    // 500. At 5.25 one turn of 4 is taken off, leaving 1.25, a quarter of the way from 1.0 to 0.5,
    // or 0.875. The last case is a million turns and one column back, which lands on column 3 with
    // its value 0.
    const Case cases[] = {
        {0, 800 * 0.25},       {1, 800 * 1.0},      {2, 800 * 0.5}, {0.5, 800 * 0.625},
        {2.5, 800 * 0.25},     {3.5, 800 * 0.125},   // past the last column: towards column 0
        {4, 800 * 0.25},       {5.25, 800 * 0.875},  // a second turn reads the first again
        {-1, 800 * 0.0},       {-0.5, 800 * 0.125},  // before the start wraps backwards
        {-4000001, 800 * 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(t.GetTerrainSamples(c.x, 1, 1, false)[0], c.expected, 1e-4) << c.x;
}

TEST(TerrainSamples, RepeatScalesThePosition) {
    TerrainData d = ProfileTerrain({0, 1, 0, 0, 0, 0, 0, 0}, 2, 1);
    d.heightMaps.push_back({"small", true, 10, 2, {{0.0f, 1.0f}}});  // 2 columns, twice the rate
    BodyTerrain t("Test", kRadius, d);
    // x = 0.25: second profile at 0.5 -> 0.5 * 10; first at 0.25 -> 0.25.
    EXPECT_NEAR(t.GetTerrainSamples(0.25, 1, 1, false)[0], 0.25 + 5, 1e-5);
    // At 1 the second profile is read at 2, a whole turn of its two columns, so it is back at its
    // first value 0 and only the first profile's 1 is left.
    EXPECT_NEAR(t.GetTerrainSamples(1, 1, 1, false)[0], 1 + 0, 1e-6);
}

// With constant curves the shaped noise of each component is a known number p or q, so each
// way of combining components has an exact expected effect.
TEST(TerrainSamples, NoiseComponentsCombineByTheirKind) {
    const float p = 0.6f, q = 0.25f, h1 = 40, h2 = 300;
    struct Case {
        const char* what;
        std::vector<TerrainData::PerlinaLayer::Layer> components;
        double expected;
    };
    // In numbers, the first component gives 0.6 * 40 = 24 and the second 0.25 * 300 = 75. Added
    // they make 99; with the local value as a factor they make 24 * 75 = 1800. In the fourth case
    // the local 24 is multiplied by 0.25 * 2, leaving 12. A local value that no later component
    // passes on to the global height is dropped, so the last case gives 0.
    const Case cases[] = {
        {"alone, added", {{h2, 3, Constant(q), Apply::AddToGlobal}}, double(q * h2)},
        {"local then global adds both",
         {{h1, 3, Constant(p), Apply::AddToLocal}, {h2, 5, Constant(q), Apply::AddToGlobal}},
         double(p * h1) + double(q * h2)},
        {"local scales the next one",
         {{h1, 3, Constant(p), Apply::AddToLocal},
          {h2, 5, Constant(q), Apply::MultiplyByLocalAddToGlobal}},
         double(p * h1) * q * h2},
        {"multiplied local",
         {{h1, 3, Constant(p), Apply::AddToLocal},
          {2, 3, Constant(q), Apply::MultiplyLocal},
          {1, 3, Constant(1), Apply::MultiplyByLocalAddToGlobal}},
         double(p * h1) * double(q * 2)},
        {"local alone changes nothing", {{h1, 3, Constant(p), Apply::AddToLocal}}, 0},
    };
    for (const Case& c : cases) {
        TerrainData d = FlatData(64, 8, 1);
        d.perlinLayers.push_back({"layer", true, c.components});
        BodyTerrain t("Test", kRadius, d);
        // A constant curve hides the noise itself, so position and spacing do not matter and every
        // sample must have the same height.
        for (double h : t.GetTerrainSamples(1.7, 3, 5, false))
            EXPECT_NEAR(h, c.expected, 1e-9) << c.what;
        EXPECT_NEAR(t.GetTerrainSamples(1.7, 3, 1, true)[0], kRadius + c.expected, 1e-9) << c.what;
    }
}

TEST(TerrainSamples, LayersAddInOrderEachWithItsOwnLocalValue) {
    TerrainData d = FlatData(64, 8, 1);
    // Layer a holds 10 locally and passes it on with its second component: 10 + 1 = 11. If that 10
    // carried over into layer b, b would add another 10 and the result would be 21.
    d.perlinLayers.push_back(
        {"a",
         true,
         {{10, 1, Constant(1), Apply::AddToLocal}, {1, 1, Constant(1), Apply::AddToGlobal}}});
    d.perlinLayers.push_back({"b", true, {{1, 1, Constant(1), Apply::MultiplyByLocalAddToGlobal}}});
    BodyTerrain t("Test", kRadius, d);
    // Layer b starts with a local value of 0: it adds nothing.
    EXPECT_NEAR(t.GetTerrainSamples(3, 1, 1, false)[0], 11, 1e-9);
}

TEST(TerrainSamples, BadArgumentsGiveBareValuesNotGarbage) {
    BodyTerrain t("Test", kRadius, ProfileTerrain({0.5f, 0.5f}, 1, 1));
    EXPECT_TRUE(t.GetTerrainSamples(0, 1, 0, true).empty());
    EXPECT_TRUE(t.GetTerrainSamples(0, 1, -5, true).empty());
    // A bad LOD still returns as many values as were asked for, all bare, so a caller that indexes
    // by its own count stays in range. Only a count of zero or less gives an empty result.
    for (double lod : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        auto v = t.GetTerrainSamples(0, lod, 3, true);
        ASSERT_EQ(v.size(), 3u);
        for (double h : v) EXPECT_EQ(h, kRadius);
    }
    auto v = t.GetTerrainSamples(NAN, 1, 2, false);
    for (double h : v) EXPECT_EQ(h, 0);
}

TEST(TerrainAngle, WrapsAnyAngleOntoTheTurn) {
    TerrainData d = ProfileTerrain({0.1f, 0.4f, 0.9f, 0.2f, 0.7f, 0.3f, 0.8f, 0.6f}, 2, 1);
    d.heightMaps[0].height = 1000;
    BodyTerrain t("Test", kRadius, d);
    struct Case {
        double angle, same;
    };
    // Whole turns are taken off and negative angles count back from 360: -725 is two turns and 5
    // degrees back, so 355. For -1e6, fmod leaves -280, and adding 360 gives 80.
    const Case cases[] = {{-90, 270},   {360, 0},    {-360, 0},  {-720, 0},
                          {1080, 0},    {-725, 355}, {1090, 10}, {-1e6, std::fmod(-1e6, 360) + 360},
                          {720.5, 0.5}, {-0.0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(t.GetTerrainSampleAtAngle(c.angle), t.GetTerrainSampleAtAngle(c.same), 1e-9)
            << c.angle;
    // Column k sits at k / 8 of the turn.
    EXPECT_NEAR(t.GetTerrainSampleAtAngle(90), 900, 1e-3);
    // With 8 columns, 90 degrees is column 2, whose 0.9 * 1000 gives 900; -270 is the same
    // direction.
    EXPECT_NEAR(t.GetTerrainSampleAtAngle(-270), 900, 1e-3);
    // The huge finite values are here because they cannot hold a meaningful angle either; the
    // result only has to be a finite number.
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY), 1e308, -1e308})
        EXPECT_TRUE(std::isfinite(t.GetTerrainSampleAtAngle(bad))) << bad;
}

// The ground closes where the turn starts again, for every authored body, even though noise
// frequencies and profiles were written freely.
TEST(TerrainAngle, SurfaceIsSeamlessAtAngleZero) {
    const auto& content = testing::LoadContent();
    ASSERT_TRUE(content.terrains);
    for (const auto* body : content.system->bodies()) {
        const BodyTerrain* t = content.terrains->Find(body);
        ASSERT_TRUE(t);
        const int n = t->Length();
        const double atZero = t->GetTerrainSamples(0, 1, 1, false)[0];
        // This comparison is exact on purpose: a position of one full turn has to reduce to 0
        // itself, not to something close to it.
        EXPECT_EQ(t->GetTerrainSamples(n, 1, 1, false)[0], atZero) << body->bodyName;
        EXPECT_EQ(t->GetTerrainSampleAtAngle(360), t->GetTerrainSampleAtAngle(0));
        // Just before the end of the turn the ground is within a slope's reach of angle 0.
        const double before = t->GetTerrainSamples(n - 1e-4, 1, 1, false)[0];
        const double after = t->GetTerrainSamples(1e-4, 1, 1, false)[0];
        EXPECT_NEAR(before, atZero, 2.0) << body->bodyName;
        EXPECT_NEAR(after, atZero, 2.0) << body->bodyName;
    }
}

TEST(TerrainAngle, NoiseWhoseFrequencyDoesNotFitTheTurnStillCloses) {
    TerrainData d = FlatData(1000, 100, 1);
    // 0.0123 times the 1000 units of the turn is 12.3, not a whole number, so noise read straight
    // at that frequency would end the turn at a different phase than it began. With an amplitude
    // of 900 such a step would far exceed the tolerances below.
    d.perlinLayers.push_back(
        {"odd", true, {{900, 0.0123f, noise::Curve::Identity(), Apply::AddToGlobal, 4}}});
    BodyTerrain t("Test", kRadius, d);
    const double a = t.GetTerrainSamples(0, 1, 1, false)[0];
    EXPECT_NEAR(t.GetTerrainSamples(1000, 1, 1, false)[0], a, 1e-9);
    EXPECT_NEAR(t.GetTerrainSamples(999.999, 1, 1, false)[0], a, 0.05);
}

TEST(TerrainPoints, RowHasCentrePlusOnePointPerSample) {
    BodyTerrain t("Test", kRadius, FlatData(64, 8, 1));
    struct Case {
        double size, lod;
        std::size_t points;
    };
    // The count is size * LOD cut to a whole number, plus one closing sample, plus the centre:
    // 10.9 * 1 gives 10 + 1 + 1 = 12. A size that is zero, negative or NaN still gives the centre
    // and one sample.
    const Case cases[] = {{10.9, 1, 12}, {5.45, 2, 12}, {1, 1, 3},  {0.5, 1, 2},
                          {0, 4, 2},     {-3, 1, 2},    {NAN, 1, 2}};
    for (const Case& c : cases) {
        const TerrainPoints row = t.GetTerrainPoints(0, c.size, c.lod, false);
        EXPECT_EQ(row.points.size(), c.points) << c.size << " x " << c.lod;
        EXPECT_EQ(row.uvOthers.size(), c.points);
    }
}

TEST(TerrainPoints, FlatGroundHasFlatSlopeAndLiesOnTheRadius) {
    BodyTerrain t("Test", kRadius, FlatData(64, 8, 1));
    for (bool offset : {false, true}) {
        orbits::Double3 origin;
        const TerrainPoints row = t.GetTerrainPoints(13, 4, 4, offset, &origin);
        // Point 0 is the body's centre. Points are stored relative to origin, so the centre
        // appears at minus origin.
        EXPECT_EQ(row.points[0].x, static_cast<float>(-origin.x));
        EXPECT_EQ(row.points[0].y, static_cast<float>(-origin.y));
        if (offset) {
            EXPECT_EQ(std::fmod(origin.x, 1000.0), 0);
            EXPECT_EQ(std::fmod(origin.y, 1000.0), 0);
            EXPECT_LT(std::hypot(origin.x, origin.y), kRadius);
        }
        for (std::size_t i = 1; i < row.points.size(); ++i) {
            // 0.5 is the slope coordinate of level ground; rising ground goes below it and falling
            // ground above it.
            EXPECT_EQ(row.uvOthers[i].x, 0.5f);
            const double r = std::hypot(row.points[i].x + origin.x, row.points[i].y + origin.y);
            // Near 100000 a float moves in steps of 1/128 m, about 0.008. Taking off an origin
            // closer to the points leaves smaller numbers with finer steps, hence the tighter
            // tolerance.
            EXPECT_NEAR(r, kRadius, offset ? 0.005 : 0.02);
            // Counter-clockwise: the i-th point lies at the angle of its sample.
            const double expected = 2 * std::numbers::pi * (13 + (i - 1) / 4.0) / 64;
            double a = std::atan2(row.points[i].y + origin.y, row.points[i].x + origin.x);
            if (a < 0) a += 2 * std::numbers::pi;
            EXPECT_NEAR(a, expected, 1e-7);
        }
    }
}

TEST(TerrainPoints, SlopeCoordinateFollowsTheNextSample) {
    TerrainData d = ProfileTerrain({0, 1, 0, 1}, 2, 1);
    d.heightMaps[0].height = 1000;
    BodyTerrain t("Test", kRadius, d);
    const TerrainPoints row = t.GetTerrainPoints(0, 2, 1, false);
    // Rising 1000 m over one unit at LOD 1: 0.5 - 1.
    EXPECT_NEAR(row.uvOthers[1].x, -0.5, 1e-6);
    // Point 2 is sample 1, from which the ground falls 1000 m to the next sample: 0.5 + 1.
    EXPECT_NEAR(row.uvOthers[2].x, 1.5, 1e-6);
}

// Mesh and collider vertices are where the height query puts the ground, at every finest
// chunk of every body.
TEST(TerrainPoints, FinestVerticesMatchTheHeightQuery) {
    const auto& content = testing::LoadContent();
    ASSERT_TRUE(content.terrains);
    for (const auto* body : content.system->bodies()) {
        if (body->type == orbits::CelestialBodyData::Type::Star) continue;
        const BodyTerrain* t = content.terrains->Find(body);
        const auto& levels = t->Data().detailLevels;
        const auto& finest = levels.back();
        double worst = 0;
        const int chunks = static_cast<int>(t->Length() / finest.chunckSize);
        // Checks a spread of chunks to limit the time: with 1000 chunks the step is 10, and below
        // 194 chunks each one is checked.
        for (int c = 0; c < chunks; c += std::max(1, chunks / 97)) {
            orbits::Double3 o;
            const TerrainPoints row =
                t->GetTerrainPoints(c * finest.chunckSize, finest.chunckSize, finest.LOD, true, &o);
            for (std::size_t i = 1; i < row.points.size(); ++i) {
                // The origin is added back in double precision, so that distance and angle are
                // measured from the body's centre.
                const double x = row.points[i].x + o.x, y = row.points[i].y + o.y;
                const double angle = std::atan2(y, x) * 180 / std::numbers::pi;
                // The height is asked for at the vertex's own angle, not at its sample's position,
                // so a sideways shift from float rounding does not count as a height error.
                const double err = std::fabs(std::hypot(x, y) -
                                             (body->radius + t->GetTerrainSampleAtAngle(angle)));
                worst = std::max(worst, err);
            }
        }
        EXPECT_LT(worst, 1e-3) << body->bodyName;
    }
}

TEST(TerrainMaximum, SumsTheLayerAmplitudes) {
    TerrainData d = ProfileTerrain({0, 1}, 1, 1);
    d.heightMaps[0].height = 100;
    d.heightMaps.push_back({"off", false, 5000, 1, {{1, 1}}});
    d.perlinLayers.push_back(
        {"plain",
         true,
         {{20, 1, Constant(1), Apply::AddToGlobal}, {7, 1, Constant(1), Apply::AddToGlobal}}});
    d.perlinLayers.push_back({"masked",
                              true,
                              {{3, 1, Constant(1), Apply::AddToLocal},
                               {2, 1, Constant(1), Apply::MultiplyLocal},
                               {50, 1, Constant(1), Apply::MultiplyByLocalAddToGlobal},
                               {4, 1, Constant(1), Apply::AddToGlobal}}});
    d.perlinLayers.push_back({"unused", false, {{999, 1, Constant(1), Apply::AddToGlobal}}});
    BodyTerrain t("Test", kRadius, d);
    // The profile gives 100 and the plain layer 20 + 7. In the masked layer the local value is 3 *
    // 2 = 6, and both global components count times 6, giving 300 and 24. The switched-off profile
    // and layer add nothing: 451 in all.
    EXPECT_DOUBLE_EQ(t.GetMaxTerrainHeight(), 100 + 27 + 6 * 50 + 6 * 4);
}

TEST(AtmosphereTexture, StripRunsFromTheTopDown) {
    noise::ColorGradient g({{0, {0, 0, 0, 0}}, {1, {1, 0.5f, 0.25f, 1}}});
    const auto pixels = GenerateAtmosphereTexture(g);
    ASSERT_EQ(pixels.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        // Row 0 takes the gradient's end at 1. The position then falls with the square of the row:
        // row 15 is at 0.75, and the last row at about 0.066, so the strip stops short of the
        // gradient's start.
        const double t = 1 - (i / 30.0) * (i / 30.0);
        EXPECT_NEAR(pixels[i][0], t, 1e-6);
        EXPECT_NEAR(pixels[i][1], t * 0.5, 1e-6);
        EXPECT_NEAR(pixels[i][3], t, 1e-6);
    }
}

}  // namespace
}  // namespace apo::terrain
