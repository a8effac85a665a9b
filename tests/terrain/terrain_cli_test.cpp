// apoapsis-sim terrain: heights as JSON that agree with the game's own query, a picture file,
// and clear refusals of bad arguments.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

// Runs the simulator binary to its end and hands back its exit code and both output streams; the
// 120 second limit keeps a hung command from holding up the test run.
apo::e2e::ProcessResult Sim(const std::vector<std::string>& args) {
    apo::e2e::ProcessOptions options;
    options.timeoutSeconds = 120;
    return apo::e2e::RunProcess(APOAPSIS_SIM_BIN, args, options);
}

TEST(TerrainCommand, PrintsHeightsAtTheAngles) {
    // 270 is -90 plus a turn, and 360, -720 and 1080 are whole turns from 0, so the list holds
    // repeats that must give equal heights below.
    const auto r =
        Sim({"terrain", "--body", "Earth", "--angles", "0,90,-90,270,360,-720,1080,12.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto doc = json::Parse(r.out);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["body"], "Earth");
    EXPECT_EQ((*doc)["radius"], 315000.0);
    const auto& h = (*doc)["heights"];
    ASSERT_EQ(h.size(), 8u);
    const BodyTerrain* earth = testing::LoadContent().terrains->Find("Earth");
    // Compares doubles exactly, so the printed JSON must carry enough digits to read back as the
    // same value.
    for (const auto& e : h)
        EXPECT_EQ(e["height"].get<double>(),
                  earth->GetTerrainSampleAtAngle(e["angle"].get<double>()));
    EXPECT_EQ(h[2]["height"], h[3]["height"]);
    EXPECT_EQ(h[0]["height"], h[4]["height"]);
    EXPECT_EQ(h[0]["height"], h[5]["height"]);
    EXPECT_EQ(h[0]["height"], h[6]["height"]);
    EXPECT_LT(h[1]["height"].get<double>(), 28);  // under the launch pad
}

TEST(TerrainCommand, DrawsAPicture) {
    const std::string path = std::string(APOAPSIS_BINARY_DIR) + "/terrain_cli_moon.png";
    // A picture left by an earlier run would otherwise satisfy the check below.
    std::remove(path.c_str());
    const auto r = Sim({"terrain", "--body", "Moon", "--png", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream file(path, std::ios::binary);
    // Zero-filled, so a missing or empty picture compares unequal to the signature instead of
    // reading stray memory.
    char magic[8] = {};
    file.read(magic, 8);
    // A PNG begins with a non-text byte; the letters are bytes 1 to 3.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    const auto doc = json::Parse(r.out);
    ASSERT_TRUE(doc);
    EXPECT_GE((*doc)["colliderChunks"].get<int>(), 2);
}

TEST(TerrainCommand, RefusesBadArgumentsClearly) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 is for a malformed command line; 1 is for a well-formed one whose body, picture
    // path or content directory cannot be used.
    const Case cases[] = {
        {{"terrain"}, 2},
        {{"terrain", "--body", "Earth"}, 2},
        {{"terrain", "--body", "Earth", "--angles", "1,x"}, 2},
        {{"terrain", "--body", "Earth", "--angles", "nan"}, 2},
        {{"terrain", "--body", "Earth", "--angles", ""}, 2},
        {{"terrain", "--body", "Pluto", "--angles", "1"}, 1},
        {{"terrain", "--body", "Earth", "--angles", "1", "extra"}, 2},
        {{"terrain", "--body", "Earth", "--png", "/nonexistent-dir/x.png"}, 1},
        {{"terrain", "--body", "Earth", "--angles", "1", "--content-dir", "/nonexistent"}, 1},
    };
    for (const Case& c : cases) {
        const auto r = Sim(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find("terrain"), std::string::npos) << c.args.back();
    }
}

}  // namespace
}  // namespace apo::terrain
