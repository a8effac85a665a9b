// The flight scene through the real tool: the stock two-stage rocket lifts off, pitches over by a
// loose gravity turn, stages and reaches a circle above 60 km; time warp runs on rails and comes
// back to real time. Telemetry lines are read back as JSON.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_process.h"
#include "platform/json/json.h"

namespace apo {
namespace {

const std::string kSim = APOAPSIS_SIM_BIN;
const std::string kContent = APOAPSIS_CONTENT_DIR;
const std::string kScripts = std::string(APOAPSIS_SOURCE_DIR) + "/tests/e2e/flight";

std::vector<json::Json> Lines(const std::string& out) {
    std::vector<json::Json> lines;
    std::stringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '{') continue;
        if (auto j = json::Parse(line)) lines.push_back(*j);
    }
    return lines;
}

double Num(const json::Json& j, const char* key) {
    return j.contains(key) && j[key].is_number() ? j[key].get<double>() : std::nan("");
}

TEST(FlightScene, TwoStageRocketReachesOrbitAndWarps) {
    // On its own fuel: the pilot turns by height, stages when nothing burns, cuts the engines at
    // a 70 km apoapsis and circles there; the script only works the time warp.
    const auto r =
        e2e::RunProcess(kSim, {"fly", kContent + "/designs/orbiter.json", "--seconds", "360",
                               "--ascent", "1000:5,10000:40,30000:75,45000:90", "--orbit",
                               "70000:60000", "--script", kScripts + "/orbit_script.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_GT(lines.size(), 200u) << r.out;

    const json::Json& pad = lines.front();
    EXPECT_EQ(pad["state"], "RealTime");
    EXPECT_EQ(pad["vessels"], 1);
    EXPECT_LT(Num(pad, "speed"), 0.01);

    bool climbed = false, pitched = false, staged = false, closed = false, warped = false;
    double closedPeriapsis = 0;
    for (const auto& l : lines) {
        const double speed = Num(l, "speed"), vertical = Num(l, "verticalSpeed");
        if (Num(l, "altitude") > 1000 && vertical > 50) climbed = true;
        // Pitched over: most of the speed is along the ground.
        if (climbed && speed > 1000 && std::fabs(vertical) < 0.5 * speed) pitched = true;
        if (l["vessels"].get<int>() >= 2) staged = true;
        if (l["state"] == "OnRails") {
            warped = warped || l["warp"].get<int>() > 1;
            if (l["apoapsis"].is_number() && Num(l, "periapsis") > 60000) {
                closed = true;
                closedPeriapsis = Num(l, "periapsis");
            }
        }
    }
    EXPECT_TRUE(climbed);
    EXPECT_TRUE(pitched);
    EXPECT_TRUE(staged);
    EXPECT_TRUE(warped);
    EXPECT_TRUE(closed) << "periapsis above 60 km while on rails";

    // On rails the conic is fixed: the periapsis read back does not drift during warp, and
    // the height stays between periapsis and apoapsis.
    for (const auto& l : lines) {
        if (l["state"] != "OnRails") continue;
        EXPECT_NEAR(Num(l, "periapsis"), closedPeriapsis, 1.0);
        EXPECT_GE(Num(l, "altitude"), Num(l, "periapsis") - 1);
        EXPECT_LE(Num(l, "altitude"), Num(l, "apoapsis") + 1);
    }
    // Back in real time at the end, still in orbit, the game clock well ahead of play time.
    const json::Json& last = lines.back();
    EXPECT_EQ(last["state"], "RealTime");
    EXPECT_EQ(last["warp"], 1);
    EXPECT_GT(Num(last, "periapsis"), 60000);
    EXPECT_LT(Num(last, "eccentricity"), 0.05);
    EXPECT_EQ(last["pilot"], "Done");
    EXPECT_GT(Num(last, "gameTime"), Num(last, "t") + 1000);
}

TEST(FlightScene, RefusesBadInputWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* words;
    };
    const Case cases[] = {
        {{"fly", "/nonexistent/design.json"}, 1, "not a readable file"},
        {{"fly", kContent + "/designs/orbiter.json", "--seconds", "nan"}, 2, "--seconds"},
        {{"fly", kContent + "/designs/orbiter.json", "--cheats", "godmode"}, 2, "godmode"},
        {{"fly", kContent + "/designs/orbiter.json", "--script", "/nonexistent.txt"},
         2,
         "nonexistent"},
        {{"fly", kContent + "/designs/orbiter.json", "--screen", "10x10"}, 2, "--screen"},
    };
    for (const Case& c : cases) {
        const auto r = e2e::RunProcess(kSim, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace apo
