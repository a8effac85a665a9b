// The parts listing and the design check through the real apoapsis-sim binary: every stock
// design passes, and hostile files get one line of reason, exit status 1 and no crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/json/json.h"
#include "run_process.h"

namespace {

using apo::e2e::ProcessOptions;
using apo::e2e::RunProcess;

const std::string kContent = APOAPSIS_CONTENT_DIR;

// The time limit turns a hung command into a reported failure instead of a stalled test program.
ProcessOptions Quick() {
    ProcessOptions o;
    o.timeoutSeconds = 30;
    return o;
}

TEST(BuildCommands, EveryStockDesignPassesTheCheck) {
    int designs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/designs")) {
        if (entry.path().extension() != ".json") continue;
        ++designs;
        const auto r =
            RunProcess(APOAPSIS_SIM_BIN, {"design", "check", entry.path().string()}, Quick());
        // A fatal check, since the output of a failed command is not worth parsing.
        ASSERT_EQ(r.exitCode, 0) << entry.path() << ": " << r.err;
        const auto summary = apo::json::Parse(r.out);
        ASSERT_TRUE(summary) << r.out;
        EXPECT_GT((*summary)["parts"].get<int>(), 0) << entry.path();
        // Parts whose names the catalogue does not know are dropped without failing the command,
        // so the exit status alone would miss a renamed part.
        EXPECT_EQ((*summary)["dropped"].get<int>(), 0) << entry.path();
        EXPECT_EQ((*summary)["overlaps"].get<int>(), 0) << entry.path();
        EXPECT_GT((*summary)["mass"].get<double>(), 0) << entry.path();
        EXPECT_TRUE((*summary)["bounds"].contains("min")) << entry.path();
    }
    // An empty directory would pass the loop without checking anything; this floor catches that.
    EXPECT_GE(designs, 4);
}

TEST(BuildCommands, HostileDesignFilesAreRefusedInOneLine) {
    const std::string dir = ::testing::TempDir() + "/e2e_design_check";
    std::filesystem::create_directories(dir);
    // Returns the path so that the case table can create each file in place. The stream is closed
    // by then, and an older file of that name is overwritten.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    };
    // Well-formed JSON of about 5 MB (100000 entries of 49 characters plus commas), so only its
    // size can be the reason for refusal.
    std::string hundredThousand = R"({"parts":[)";
    for (int i = 0; i < 100000; ++i)
        hundredThousand +=
            std::string(i ? "," : "") + R"({"partName":"TankSmall","position":{"x":1,"y":1}})";
    hundredThousand += "]}";
    const std::string valid =
        R"({"saveName":"x","parts":[{"partName":"TankSmall","position":{"x":1,"y":1}}],"rotation":0})";
    struct Case {
        std::string file;
        const char* reason;
    };
    // The cases separate the stages of reading. Dropping 9 characters cuts the valid text inside
    // the rotation key. The 400000-byte nest must be stopped by the size limit, while the
    // 10000-byte one gets past it and must be stopped by the parser, though its brackets balance.
    // 1e300 is valid JSON but beyond the range of a float.
    const std::vector<Case> cases = {
        {write("not_json.json", "rocket, please"), "not valid JSON"},
        {write("truncated.json", valid.substr(0, valid.size() - 9)), "not valid JSON"},
        {write("huge.json", R"({"parts":[{"partName":"TankSmall","position":{"x":1e300,"y":0}}]})"),
         "finite"},
        {write("hundred_thousand.json", hundredThousand), "bytes"},
        {write("rotation45.json",
               R"({"parts":[{"partName":"TankSmall","orientation":{"x":1,"y":1,"z":45}}]})"),
         "multiple of 90"},
        {write("deep.json", std::string(200000, '[') + std::string(200000, ']')), "bytes"},
        {write("nested.json", std::string(5000, '[') + std::string(5000, ']')), "not valid JSON"},
        {write("fifty_mb.json", std::string(50u << 20, ' ')), "bytes"},
        {dir + "/absent.json", "not a readable file"},
    };
    for (const Case& c : cases) {
        const auto r = RunProcess(APOAPSIS_SIM_BIN, {"design", "check", c.file}, Quick());
        EXPECT_EQ(r.exitCode, 1) << c.file << ": " << r.err;
        EXPECT_FALSE(r.timedOut) << c.file;
        // A crash ends the process by a signal, which this tells apart from an orderly refusal.
        EXPECT_EQ(r.signal, 0) << c.file;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << ": " << r.err;
        // Must come before the next check: with empty output, find returns npos and size() - 1
        // wraps to the same value, so the comparison would pass.
        ASSERT_FALSE(r.err.empty());
        // The first newline being the last character means exactly one complete line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.file;
    }

    // Readable as a design, only with parts nobody knows: every one dropped, nothing loaded.
    const auto r = RunProcess(
        APOAPSIS_SIM_BIN,
        {"design", "check",
         write("unknown.json", R"({"parts":[{"partName":"Warp"},{"partName":"Drive"}]})")},
        Quick());
    // Unknown names are not an error of the file, so the command succeeds and reports them as a
    // count.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto summary = apo::json::Parse(r.out);
    ASSERT_TRUE(summary);
    EXPECT_EQ((*summary)["parts"].get<int>(), 0);
    EXPECT_EQ((*summary)["dropped"].get<int>(), 2);
}

TEST(BuildCommands, PartsListsTheCatalogue) {
    const auto r = RunProcess(APOAPSIS_SIM_BIN, {"parts"}, Quick());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto list = apo::json::Parse(r.out);
    ASSERT_TRUE(list && list->is_array()) << r.out.substr(0, 200);
    // Used in both directions: each listed part must have one of these kinds, and the final
    // comparison fails if a kind has no part left. A new kind has to be added here.
    const std::set<std::string> kinds = {
        "pod",       "probe",          "tank",      "engine",         "booster",
        "separator", "side-separator", "fairing",   "parachute",      "docking-port",
        "leg",       "wheel",          "rcs",       "reaction-wheel", "battery",
        "generator", "nose-cone",      "structural"};
    std::set<std::string> seen;
    for (const auto& p : *list) {
        // Fatal, because the checks below index these keys directly.
        ASSERT_TRUE(p.contains("name") && p.contains("kind") && p.contains("mass") &&
                    p.contains("dryMass") && p.contains("size"))
            << p.dump();
        EXPECT_TRUE(kinds.count(p["kind"].get<std::string>())) << p.dump();
        seen.insert(p["kind"].get<std::string>());
        EXPECT_LE(p["dryMass"].get<double>(), p["mass"].get<double>()) << p.dump();
        if (p["kind"] == "engine" || p["kind"] == "booster") {
            ASSERT_TRUE(p.contains("thrust") && p.contains("consumption")) << p.dump();
            // Specific impulse in seconds: kilonewtons over tonnes per second give metres per
            // second, then divided by standard gravity. A thrust of 100 with consumption 0.034
            // gives about 2941 m/s, or 300 s, inside the bounds below.
            const double isp = p["thrust"].get<double>() / p["consumption"].get<double>() / 9.80665;
            EXPECT_GT(isp, 240) << p.dump();
            EXPECT_LT(isp, 350) << p.dump();
        }
        if (p["kind"] == "tank") {
            ASSERT_TRUE(p.contains("fuel")) << p.dump();
            // The full and dry masses must differ by exactly the fuel, within rounding.
            EXPECT_NEAR(p["mass"].get<double>() - p["dryMass"].get<double>(),
                        p["fuel"].get<double>(), 1e-5);
        }
    }
    EXPECT_EQ(seen, kinds);

    const auto bad =
        RunProcess(APOAPSIS_SIM_BIN, {"parts", "--content-dir", "/nonexistent"}, Quick());
    EXPECT_EQ(bad.exitCode, 1);
    // The message has to name the parts directory it looked for, not merely the option's value.
    EXPECT_NE(bad.err.find("/nonexistent/parts"), std::string::npos) << bad.err;
}

}  // namespace
