/*
 * Checks terrain descriptions on their way from JSON to ground heights. The shipped content must
 * load without problems or notes and keep below its stated maximum height. A small valid
 * description is then broken in one way at a time to show that each fault is refused with a
 * reason, and a richer one shows which values are derived or mended on loading. The remaining
 * tests cover content paths, the flat fallback and the two sources of height profiles: generated
 * shapes and picture silhouettes.
 */
#include <gtest/gtest.h>

#include "terrain/body_terrain.h"
#include "terrain/height_profile.h"
#include "terrain/terrain_file.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

TEST(TerrainFiles, EveryBodyHasItsOwnUsableDescription) {
    const auto& content = testing::LoadContent();
    ASSERT_TRUE(content.system);
    ASSERT_TRUE(content.terrains);
    // Notes fail the test as well as problems, so shipped descriptions may not lean on the mending
    // that loading does.
    for (const auto& p : content.terrains->Problems())
        ADD_FAILURE() << p.bodyName << ": " << p.text;
    for (const auto& n : content.terrains->Notes()) ADD_FAILURE() << n.bodyName << ": " << n.text;
    for (const auto* body : content.system->bodies()) {
        const BodyTerrain* t = content.terrains->Find(body);
        ASSERT_TRUE(t) << body->bodyName;
        EXPECT_TRUE(ValidateTerrain(t->Data()).empty()) << body->bodyName;
        EXPECT_EQ(t->Data().terrainMaterial, body->terrainData.terrainMaterial);
        // The real ground never rises above the stated maximum, which chunk tops rely on.
        const auto h = t->GetTerrainSamples(0, 4, t->Length() * 4, false);
        // An ASSERT stops at the first sample that is too high rather than reporting a long run of
        // them; 1e-6 leaves room for rounding.
        for (double v : h) ASSERT_LE(v, t->Data().maxTerrainHeight + 1e-6) << body->bodyName;
    }
    // The launch site at 90 degrees on the home body is level ground under the pad.
    const BodyTerrain* earth = content.terrains->Find("Earth");
    // Steps through 0.4 degrees around the site, since a single sample at 90 could miss a slope
    // beside it.
    for (double a = 89.8; a <= 90.2; a += 0.01)
        EXPECT_LT(earth->GetTerrainSampleAtAngle(a), 20) << a;
}

TEST(TerrainFiles, BrokenDescriptionsAreRefusedWithAReason) {
    // The eight height values make a turn 8 units long, so a base chunk of 4 fits twice. Both
    // levels give 8 samples per chunk: 2 * 4 and 4 * 2.
    const char* good = R"({"baseChunckSize": 4,
        "detailLevels": [{"loadDistance": 0, "LOD": 2, "chunckSize": 4},
                         {"loadDistance": 100, "LOD": 4, "chunckSize": 2}],
        "heightMaps": [{"name": "a", "height": 10, "heightMap": {"heightDataArray": [0, 1, 0.5, 0, 0, 1, 1, 0]}}]})";
    // The unpatched text must load first; otherwise the refusals below could come from it and not
    // from the patches.
    ASSERT_TRUE(TerrainFromJson(json::Json::parse(good), 1000).data)
        << TerrainFromJson(json::Json::parse(good), 1000).error;
    struct Case {
        const char* what;
        const char* patch;  // merged over the good description
    };
    // The numeric cases miss by a little: a base of 3 does not divide 8, a second level of 3 is
    // not half of 4, and 0.3 * 4 gives 1.2 samples per chunk.
    const Case cases[] = {
        {"no profiles", R"({"heightMaps": []})"},
        {"profile of one value", R"({"heightMaps": [{"heightMap": {"heightDataArray": [1]}}]})"},
        {"profile with text", R"({"heightMaps": [{"heightMap": {"heightDataArray": [0, "x"]}}]})"},
        {"profile without data", R"({"heightMaps": [{"heightMap": {}}]})"},
        {"base not dividing the turn", R"({"baseChunckSize": 3})"},
        {"no levels", R"({"detailLevels": []})"},
        {"level not half the one above",
         R"({"detailLevels": [{"LOD": 2, "chunckSize": 4}, {"LOD": 4, "chunckSize": 3}]})"},
        {"fractional samples", R"({"detailLevels": [{"LOD": 0.3, "chunckSize": 4}]})"},
        {"zero LOD", R"({"detailLevels": [{"LOD": 0, "chunckSize": 4}]})"},
        {"text for a number", R"({"maxTerrainHeight": "high"})"},
        {"unknown combining",
         R"({"perlinLayers": [{"layerComponents": [{"applyType": "Divide"}]}]})"},
        {"bad curve", R"({"perlinLayers": [{"layerComponents": [{"perlinCurve": [[0]]}]}]})"},
        {"no noise frequency", R"({"perlinLayers": [{"layerComponents": [{"repeatX": 0}]}]})"},
        {"unknown profile shape",
         R"({"heightMaps": [{"heightMap": {"generate": {"shape": "spikes"}}}]})"},
        {"huge profile", R"({"heightMaps": [{"heightMap": {"generate": {"length": 1e9}}}]})"},
        {"layers not a list", R"({"perlinLayers": 5})"},
    };
    for (const Case& c : cases) {
        // Parsed afresh for each case, so one patch never carries over into the next.
        json::Json doc = json::Json::parse(good);
        // A merge patch joins objects member by member but replaces arrays whole, so a patch with
        // one detail level leaves one level, not three.
        doc.merge_patch(json::Json::parse(c.patch));
        const TerrainLoad load = TerrainFromJson(doc, 1000);
        EXPECT_FALSE(load.data) << c.what;
        EXPECT_FALSE(load.error.empty()) << c.what;
    }
    // Faults a patch cannot express: a document that is not an object, a negative radius and a
    // path with nothing to read.
    EXPECT_FALSE(TerrainFromJson(json::Json::parse("[1, 2]"), 1000).data);
    EXPECT_FALSE(TerrainFromJson(json::Json::parse(good), -5).data);
    EXPECT_FALSE(LoadTerrainFile("/nonexistent/terrain.json", 1000).data);
}

// Loading fills in the values the text leaves out, and corrects a repeat that would not close the
// ground, reporting that as a note and not as an error.
TEST(TerrainFiles, DerivedValuesAndMendedRepeats) {
    const char* text = R"({"baseChunckSize": 4,
        "detailLevels": [{"LOD": 2, "chunckSize": 4}, {"LOD": 4, "chunckSize": 2}],
        "heightMaps": [{"name": "a", "height": 10, "heightMap": {"heightDataArray": [0, 1, 0.5, 0, 0, 1, 1, 0]}},
                       {"name": "b", "height": 5, "repeat": 0.7, "heightMap": {"heightDataArray": [0, 1, 0]}}],
        "perlinLayers": [{"layerComponents": [{"height": 3, "repeatX": 0.5, "applyType": 0}]}]})";
    const TerrainLoad load = TerrainFromJson(json::Json::parse(text), 1000);
    ASSERT_TRUE(load.data) << load.error;
    const TerrainData& d = *load.data;
    // At least the layers' rough maximum (10 + 5 + 3), with a little room.
    EXPECT_GE(d.maxTerrainHeight, 18);
    EXPECT_LE(d.maxTerrainHeight, 21);
    // Degrees covered by one unit along a circle through the highest ground. With a maximum of 18
    // that is 360 / (2 * pi * 1018), about 0.0563.
    EXPECT_NEAR(d.unitToAngle, 360 / (2 * 3.14159265358979 * (1000 + d.maxTerrainHeight)), 1e-9);
    // A chunk 2 units wide on a turn of 8 covers a quarter of it, 90 degrees.
    EXPECT_FLOAT_EQ(d.detailLevels[1].angularSize, 2.0f / 8 * 360);
    // 8 * 0.7 / 3 = 1.87 repeats per turn: made 2, so the ground closes.
    ASSERT_EQ(load.notes.size(), 1u);
    // The mended repeat is 0.75, as 8 * 0.75 / 3 is exactly 2.
    EXPECT_NEAR(d.heightMaps[1].repeat * 8 / 3, 2, 1e-12);
}

TEST(TerrainFiles, ContentPathsStayInsideTheContentDirectory) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Only plain relative paths with forward slashes pass. Parent steps, a leading slash, an empty
    // path, a doubled slash, a backslash and a leading dot are each refused.
    const Case cases[] = {{"terrain/Earth.json", true},   {"Earth.json", true},
                          {"../secrets.json", false},     {"terrain/../../x", false},
                          {"/etc/passwd", false},         {"", false},
                          {"terrain//Earth.json", false}, {"terrain\\Earth.json", false},
                          {"./terrain/Earth.json", false}};
    for (const Case& c : cases) EXPECT_EQ(IsSafeContentPath(c.path), c.safe) << c.path;
}

TEST(TerrainFiles, FlatFallbackIsAUsableSphere) {
    // The radius of -1 shows that the fallback still yields a valid description when the given
    // radius is unusable.
    for (double radius : {7000.0, 315000.0, 2.5e6, -1.0}) {
        const TerrainData d = FlatTerrain(radius);
        EXPECT_TRUE(ValidateTerrain(d).empty()) << radius;
        EXPECT_GE(d.detailLevels.size(), 2u);
    }
}

TEST(HeightProfiles, GeneratedProfilesSpanZeroToOneAndWrapSmoothly) {
    using S = ProfileRecipe::Shape;
    for (S shape : {S::Hills, S::Ridges, S::Craters, S::Mesas}) {
        ProfileRecipe r;
        r.shape = shape;
        r.length = 2048;
        r.cells = 24;
        const auto p = GenerateProfile(r);
        ASSERT_EQ(p.size(), 2048u);
        // Exact comparisons: the lowest and highest columns must land on 0 and 1 themselves, not
        // just near them.
        EXPECT_EQ(*std::min_element(p.begin(), p.end()), 0.0f);
        EXPECT_EQ(*std::max_element(p.begin(), p.end()), 1.0f);
        // Neighbouring columns never jump, including across the end.
        float worst = 0;
        // The modulo pairs the last column with the first, where a profile that does not wrap
        // would show a cliff.
        for (std::size_t i = 0; i < p.size(); ++i)
            worst = std::max(worst, std::fabs(p[i] - p[(i + 1) % p.size()]));
        EXPECT_LT(worst, 0.12f) << static_cast<int>(shape);
        EXPECT_EQ(GenerateProfile(r), p);  // deterministic
    }
}

TEST(HeightProfiles, FlatsHoldTheirLevel) {
    ProfileRecipe r;
    r.length = 1000;
    // A flat around 0.25 of the length, reaching 0.01 to either side, at level 0.2. With 1000
    // columns that is 250 plus or minus 10, the range checked below.
    r.flats = {{0.25, 0.01, 0.2}};
    const auto p = GenerateProfile(r);
    for (int i = 240; i <= 260; ++i) EXPECT_FLOAT_EQ(p[i], 0.2f) << i;
}

TEST(HeightProfiles, SilhouetteColumnsAreReadUpwardAndStoredMirrored) {
    // 3 columns, 4 rows: column 0 opaque to row 1 then half alpha; column 1 clear;
    // column 2 opaque all the way.
    const float alpha[3][4] = {{1, 1, 0.5f, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    const AlphaAt at = [&](int x, int y) { return alpha[x][y]; };
    // Two opaque rows and a half-clear one count as 2.5 of 4 rows, a height of 0.625, so soft
    // edges give heights between whole rows.
    EXPECT_FLOAT_EQ(GetHeightAtX(at, 0, 4), (0.5f + 2) / 4);
    EXPECT_FLOAT_EQ(GetHeightAtX(at, 1, 4), 0);
    EXPECT_FLOAT_EQ(GetHeightAtX(at, 2, 4), 1);
    // The columns come out in the order 2, 1, 0, which gives 1, 0 and 0.625.
    EXPECT_EQ(GenerateHightData(at, 3, 4), (std::vector<float>{1, 0, (0.5f + 2) / 4}));
}

}  // namespace
}  // namespace apo::terrain
