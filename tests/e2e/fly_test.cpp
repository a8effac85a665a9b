// apoapsis-sim fly through the real binary: the read-out lines, staging, cheats, and refusals of
// bad arguments and files. Flights are a few simulated seconds so they stay quick.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "run_process.h"

namespace {

using apo::e2e::ProcessOptions;
using apo::e2e::RunProcess;

// Each test runs the simulator as a child process through RunProcess and judges it from outside:
// the exit code, the words on stderr and the telemetry on stdout, one JSON object per line.
// Flights go through Lines, and their checks compare the first record with later ones, because
// start values depend on the design. Refusals are checked on the raw streams instead. The tests
// share no state beyond this constant path, and input files are written to a temporary folder
// before the run that reads them.
const std::string kDesigns = std::string(APOAPSIS_CONTENT_DIR) + "/designs/";

// The limit bounds the child process and is separate from the simulated length given with
// --seconds.
ProcessOptions Quick() {
    ProcessOptions o;
    o.timeoutSeconds = 60;
    return o;
}

// Anything on stdout that is not a JSON object, even a blank line, fails the calling test, but
// reading goes on so the other records can still be checked. An unparsable line is left out, which
// shifts the index of those after it.
std::vector<apo::json::Json> Lines(const std::string& out) {
    std::vector<apo::json::Json> lines;
    std::stringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        auto j = apo::json::Parse(line);
        EXPECT_TRUE(j && j->is_object()) << line;
        if (j) lines.push_back(*j);
    }
    return lines;
}

TEST(FlyCommand, PrintsALineAtStartEverySecondAndAtTheEnd) {
    const auto r =
        RunProcess(APOAPSIS_SIM_BIN, {"fly", kDesigns + "hopper.json", "--seconds", "3"}, Quick());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // Three seconds give records at t = 0, 1, 2 and 3. This has to stop the test on a mismatch,
    // since times[i] and lines[3] below rely on exactly four.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    const double times[] = {0, 1, 2, 3};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const char* key : {"t", "altitude", "speed", "verticalSpeed", "mass", "fuel", "thrust",
                                "state", "vessels"})
            EXPECT_TRUE(lines[i].contains(key)) << key;
        EXPECT_NEAR(lines[i]["t"].get<double>(), times[i], 1e-6);
        EXPECT_EQ(lines[i]["state"], "RealTime");
        EXPECT_EQ(lines[i]["vessels"], 1);
    }
    EXPECT_EQ(lines[0]["speed"].get<double>(), 0);
    EXPECT_EQ(lines[0]["thrust"].get<double>(), 0);
    // No throttle or staging option was passed, so the engine has to be burning by default.
    EXPECT_GT(lines[3]["thrust"].get<double>(), 0);
    EXPECT_GT(lines[3]["altitude"].get<double>(), lines[0]["altitude"].get<double>() + 5);
    EXPECT_GT(lines[3]["verticalSpeed"].get<double>(), 1);
    EXPECT_LT(lines[3]["fuel"].get<double>(), lines[0]["fuel"].get<double>());
    EXPECT_LT(lines[3]["mass"].get<double>(), lines[0]["mass"].get<double>());
}

TEST(FlyCommand, StagingSplitsTheCraftAndCheatsSwitchForcesOff) {
    auto r = RunProcess(APOAPSIS_SIM_BIN,
                        {"fly", kDesigns + "orbiter.json", "--seconds", "2", "--stage-at", "1"},
                        Quick());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front()["vessels"], 1);
    EXPECT_EQ(lines.back()["vessels"], 2);
    // Fuel burnt in two seconds should not explain a drop of this size: a start mass of 100 must
    // read below 70 once the stage is gone.
    EXPECT_LT(lines.back()["mass"].get<double>(), lines.front()["mass"].get<double>() * 0.7);

    // Without gravity and with the throttle closed nothing moves.
    r = RunProcess(APOAPSIS_SIM_BIN,
                   {"fly", kDesigns + "hopper.json", "--seconds", "2", "--throttle", "0",
                    "--cheats", "nogravity,nodrag"},
                   Quick());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    lines = Lines(r.out);
    EXPECT_LT(lines.back()["speed"].get<double>(), 1e-3);
    // Compared as JSON values with no tolerance, so even a tiny burn would show.
    EXPECT_EQ(lines.back()["fuel"], lines.front()["fuel"]);

    // Infinite fuel keeps the tanks full while the engine burns.
    r = RunProcess(APOAPSIS_SIM_BIN,
                   {"fly", kDesigns + "hopper.json", "--seconds", "2", "--cheats", "infinitefuel"},
                   Quick());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    lines = Lines(r.out);
    // Thrust is checked first because an idle engine would also leave the fuel unchanged.
    EXPECT_GT(lines.back()["thrust"].get<double>(), 0);
    EXPECT_EQ(lines.back()["fuel"], lines.front()["fuel"]);
}

TEST(FlyCommand, TheHopperComesDownUnderItsParachutesBelow10MetresASecond) {
    // Ten seconds at full throttle, the throttle cut (x), and on the way down taps on the two
    // canopies on top of the craft, which the camera keeps in the middle of the screen.
    const std::string dir = ::testing::TempDir() + "/e2e_hop_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // The leading number is a frame, 60 to the second: 600 is the cut at ten seconds, 900 the
    // first canopy tap at fifteen. The temporary stream closes at the end of this statement, so
    // the script is complete before the child opens it.
    std::ofstream(dir + "/hop.txt") << "600 key x down\n601 key x up\n"
                                       "900 down 1 335 775\n902 up 1 335 775\n"
                                       "910 down 1 385 775\n912 up 1 385 775\n";
    const auto r = RunProcess(
        APOAPSIS_SIM_BIN,
        {"fly", kDesigns + "hopper.json", "--seconds", "45", "--script", dir + "/hop.txt"},
        Quick());
    // Removed before the first ASSERT, which would return early and leave the folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_GT(lines.size(), 40u);
    double highest = 0;
    std::size_t touch = 0;
    // Record 0 is skipped because the craft starts on the ground, which frees touch == 0 to mean
    // that no landing was found. The loop ends at the first contact.
    for (std::size_t i = 1; i < lines.size() && !touch; ++i) {
        highest = std::max(highest, lines[i]["altitude"].get<double>());
        if (lines[i]["onSurface"].get<bool>()) touch = i;
    }
    ASSERT_GT(touch, 0u) << "never came down";
    EXPECT_GT(highest, 100);
    // Falling steadily under the canopies before the touch, slower than 10 m/s.
    for (std::size_t i = touch - 3; i < touch; ++i)
        EXPECT_LT(lines[i]["speed"].get<double>(), 10) << lines[i].dump();
    EXPECT_EQ(lines.back()["parts"], lines.front()["parts"]) << "something broke off";
    EXPECT_LT(lines.back()["speed"].get<double>(), 0.1);
}

TEST(FlyCommand, BadArgumentsAndFilesAreRefusedWithAReason) {
    const std::string dir = ::testing::TempDir() + "/e2e_fly";
    std::filesystem::create_directories(dir);
    // One file fails as JSON. The other parses but names a part that does not exist, so it has to
    // be refused at a later step.
    std::ofstream(dir + "/not_json.json") << "{ this is not";
    std::ofstream(dir + "/unknown_parts.json")
        << R"({"saveName":"x","cameraPosition":{"x":0,"y":0,"z":0},"parts":[{"partName":"NoSuchPart","position":{"x":0,"y":0},"orientation":{"x":1,"y":1,"z":0}}],"rotation":0})";
    struct Case {
        std::vector<std::string> args;
        int exit;
    };
    const std::string hopper = kDesigns + "hopper.json";
    // Code 2 is for arguments that are wrong or do not go together, code 1 for a file that cannot
    // be used. A design together with --save gives 2 although the save is broken too, while the
    // same save alone gives 1. The hopper design is valid JSON but no saved game, hence 1. The
    // range 70000:60000 is refused here for want of --ascent.
    const Case cases[] = {
        {{"fly"}, 2},
        {{"fly", hopper, "--seconds", "-1"}, 2},
        {{"fly", hopper, "--seconds", "nan"}, 2},
        {{"fly", hopper, "--seconds", "1e9"}, 2},
        {{"fly", hopper, "--throttle", "2"}, 2},
        {{"fly", hopper, "--cheats", "nogravity,flying"}, 2},
        {{"fly", hopper, "--steer", "10"}, 2},
        {{"fly", hopper, "--steer", "a:b"}, 2},
        {{"fly", hopper, "--stage-at", "1,x"}, 2},
        {{"fly", hopper, "--ascent", "1000"}, 2},
        {{"fly", hopper, "--orbit", "70000:60000"}, 2},
        {{"fly", hopper, "--ascent", "1000:5", "--orbit", "50000:60000"}, 2},
        {{"fly", hopper, "--land", "--ascent", "1000:5"}, 2},
        {{"fly", hopper, "--save", dir + "/not_json.json"}, 2},
        {{"fly", "--save", dir + "/missing.json"}, 1},
        {{"fly", "--save", dir + "/not_json.json"}, 1},
        {{"fly", "--save", hopper}, 1},
        {{"fly", dir + "/missing.json"}, 1},
        {{"fly", dir + "/not_json.json"}, 1},
        {{"fly", dir + "/unknown_parts.json"}, 1},
        {{"fly", dir}, 1},
    };
    for (const Case& c : cases) {
        const auto r = RunProcess(APOAPSIS_SIM_BIN, c.args, Quick());
        // The cases share one loop, so the joined arguments tell which one failed.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.exitCode, c.exit) << joined << "\n" << r.err;
        // A refusal must be an ordinary exit, not a crash.
        EXPECT_EQ(r.signal, 0) << joined;
        EXPECT_FALSE(r.err.empty()) << joined;
        // No telemetry may come out before the refusal, so a reader of stdout never gets part of a
        // flight.
        EXPECT_TRUE(r.out.empty()) << joined;
    }
}

}  // namespace
