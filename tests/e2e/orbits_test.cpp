// The orbit tools through the real apoapsis-sim binary: states on rails against an independent
// two-body integration, the output format, and refusals of bad arguments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_process.h"
#include "orbits/patched_integrator.h"
#include "platform/json/json.h"

namespace {

using apo::json::Json;

// A status of -1 means the tool did not exit normally, so a crash or a time-out is distinct from
// the 0 and 2 the tests expect.
struct SimResult {
    int status = -1;
    std::string out, err;
};

// With no input given, RunProcess closes the tool's standard input at once, so a command that
// reads lines sees end of file instead of waiting. A run over 60 seconds is killed and comes back
// with status -1.
SimResult Sim(const std::vector<std::string>& args, const std::string& input = "") {
    apo::e2e::ProcessOptions options;
    options.input = input;
    options.timeoutSeconds = 60;
    auto result = apo::e2e::RunProcess(APOAPSIS_SIM_BIN, args, options);
    return {result.exitCode, result.out, result.err};
}

// Seventeen significant digits bring a double back unchanged when parsed, so rounding in the
// arguments adds no error to the comparison. The longest result, about 24 characters, fits the
// buffer.
std::string Num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Starts the tool anew on each call and returns a copy of the matching entry. An unknown name
// gives a null Json, which callers must check for.
Json Body(const std::string& name) {
    SimResult run = Sim({"bodies"});
    auto list = apo::json::Parse(run.out);
    for (const Json& b : *list)
        if (b["bodyName"] == name) return b;
    return Json();
}

struct Conic {
    // Angles are in radians, and periapsis is measured from the body's centre. A hyperbola's true
    // anomaly must keep 1 + e cos(anomaly) positive, or StateOn gets a negative radius.
    double e, periapsis, trueAnomaly, argument;
};

// The state at a true anomaly of the conic, counterclockwise, or mirrored to run clockwise.
apo::orbits::testing::State StateOn(const Conic& c, double mu, bool clockwise) {
    // The semi-latus rectum is finite for circles, ellipses and hyperbolas alike, so one formula
    // serves them all. With periapsis 3e5, e = 0.5 gives 4.5e5 and e = 3 gives 1.2e6.
    double l = c.periapsis * (1 + c.e);
    double r = l / (1 + c.e * std::cos(c.trueAnomaly));
    double k = std::sqrt(mu / l);
    double vr = k * c.e * std::sin(c.trueAnomaly), vt = k * (1 + c.e * std::cos(c.trueAnomaly));
    double a = c.trueAnomaly + c.argument;
    // Radial and tangential speeds are turned by the polar angle a into x and y components.
    apo::orbits::testing::State s{r * std::cos(a), r * std::sin(a),
                                  vr * std::cos(a) - vt * std::sin(a),
                                  vr * std::sin(a) + vt * std::cos(a)};
    // Mirroring in the x axis reverses the angular momentum but keeps eccentricity, size and
    // speed, so the same expected values hold both ways round.
    if (clockwise) {
        s.y = -s.y;
        s.vy = -s.vy;
    }
    return s;
}

// Mercury has no moons, so a conic inside its sphere is pure two-body motion.
TEST(OrbitCommand, StatesOnRailsMatchTwoBodyIntegration) {
    Json mercury = Body("Mercury");
    ASSERT_TRUE(mercury.is_object());
    // The mass field serves directly as the gravitational parameter; no gravitational constant is
    // multiplied in.
    const double mu = mercury["mass"].get<double>();
    // Each row is eccentricity, periapsis, true anomaly, argument. Both hyperbolas start at
    // negative anomalies, so they are still falling inward and their samples can cover the closest
    // pass.
    const Conic conics[] = {{0, 3e5, 1.0, 0.3},   {0.1, 3e5, 1.0, 2.0},  {0.5, 3e5, -2.5, 4.0},
                            {0.9, 3e5, 2.0, 1.0}, {1.5, 3e5, -1.5, 0.5}, {3, 3e5, -1.2, 5.0}};
    for (const Conic& c : conics) {
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE("e=" + Num(c.e) + (clockwise ? " clockwise" : " counterclockwise"));
            auto start = StateOn(c, mu, clockwise);
            // The semi-major axis is negative for a hyperbola: e = 0.5 gives 6e5, e = 1.5 gives
            // -6e5.
            double a = c.e < 1 ? c.periapsis / (1 - c.e) : -c.periapsis / (c.e - 1);
            // Ellipses are followed for ten periods. A hyperbola has none, so its span is 12
            // radians of mean anomaly; the minus sign makes the cube positive under the root.
            double span = c.e < 1 ? 10 * 2 * M_PI * std::sqrt(a * a * a / mu)
                                  : 12 * std::sqrt(-a * a * a / mu);
            std::string at;
            const int samples = 40;
            // Gives 41 ascending times from 0 to span, both ends included. Order matters, since
            // the tool refuses times that go backwards.
            for (int i = 0; i <= samples; ++i) at += (i ? "," : "") + Num(span * i / samples);
            SimResult run = Sim({"orbit", "--body", "Mercury", "--pos",
                                 Num(double(start.x)) + "," + Num(double(start.y)), "--vel",
                                 Num(double(start.vx)) + "," + Num(double(start.vy)), "--at", at});
            ASSERT_EQ(run.status, 0) << run.err;
            auto doc = apo::json::Parse(run.out);
            ASSERT_TRUE(doc.has_value());
            const Json& chain = (*doc)["chain"];
            ASSERT_FALSE(chain.empty());
            EXPECT_NEAR(chain[0]["eccentricity"].get<double>(), c.e, 1e-9);
            // The sign of the mean motion carries the direction: negative is clockwise.
            EXPECT_EQ(chain[0]["meanMotion"].get<double>() < 0, clockwise);
            // The one metre floor decides for all the conics above: the largest, e = 0.9, has a =
            // 3e6, and 1e-7 of that is only 0.3.
            const double allowed = std::max(1.0, 1e-7 * std::fabs(a));
            double worst = 0;
            int compared = 0;
            auto state = start;
            double done = 0;
            for (const Json& s : (*doc)["samples"]) {
                if (s["planet"] != "Mercury") break;  // left the sphere on a hyperbola
                double t = s["t"].get<double>();
                // The integration continues from its own last state and is never reset to the
                // tool's answer, so drift in the tool cannot be hidden.
                state = apo::orbits::testing::Propagate(state, mu, t - done, 1e-3L);
                done = t;
                double dx = s["pos"][0].get<double>() - double(state.x);
                double dy = s["pos"][1].get<double>() - double(state.y);
                double dvx = s["vel"][0].get<double>() - double(state.vx);
                double dvy = s["vel"][1].get<double>() - double(state.vy);
                double error = std::hypot(dx, dy);
                worst = std::max(worst, error);
                EXPECT_LT(error, allowed) << "t=" << t;
                EXPECT_LT(std::hypot(dvx, dvy), 1e-3) << "t=" << t;
                ++compared;
            }
            // Without this, an early break from the loop would pass with few or no comparisons. An
            // ellipse must stay around Mercury for all 41 samples.
            EXPECT_GE(compared, c.e < 1 ? samples + 1 : 20);
            std::printf("e=%g %s: %d samples, worst position difference %.3g m\n", c.e,
                        clockwise ? "cw" : "ccw", compared, worst);
        }
    }
}

TEST(OrbitCommand, OutputFormat) {
    // A transfer that leaves Earth: several conics, infinities written as strings.
    SimResult run = Sim(
        {"orbit", "--body", "Earth", "--pos", "715000,0", "--vel", "0,-2500", "--at", "0,1e5,1e6"});
    ASSERT_EQ(run.status, 0) << run.err;
    // This searches the whole output, so a future key or body name containing "nan" would fail it
    // too.
    EXPECT_EQ(run.out.find("nan"), std::string::npos);
    EXPECT_EQ(run.out.find("NaN"), std::string::npos);
    auto doc = apo::json::Parse(run.out);
    ASSERT_TRUE(doc.has_value());
    const Json& first = (*doc)["chain"][0];
    for (const char* key : {"planet", "orbitType", "timeIn", "orbitEndTime", "nextPlanet",
                            "stopTimeWarpTime", "eccentricity", "semiMajorAxis", "periapsis",
                            "apoapsis", "argumentOfPeriapsis", "meanMotion", "period"})
        EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_EQ(first["orbitType"], "Escape");
    EXPECT_EQ(first["apoapsis"], "inf");
    EXPECT_EQ(first["nextPlanet"], "Sun");
    ASSERT_EQ((*doc)["samples"].size(), 3u);
    // By the last time the ship has left Earth, and the sample names the body it then orbits.
    EXPECT_EQ((*doc)["samples"][2]["planet"], "Sun");

    // A radial fall has no conic: nothing to follow, no NaN.
    run = Sim({"orbit", "--body", "Earth", "--pos", "715000,0", "--vel", "-100,0", "--at", "0,10"});
    // Position and velocity are parallel here, so the angular momentum is 0. That counts as a
    // valid question: status 0, an empty chain and the reason on standard error.
    EXPECT_EQ(run.status, 0);
    doc = apo::json::Parse(run.out);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE((*doc)["chain"].empty());
    EXPECT_NE(run.err.find("angular momentum"), std::string::npos);
}

// A refusal means status 2, nothing on standard output and exactly one line on standard error.
TEST(OrbitCommand, BadArgumentsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"orbit", "--pos", "1,2", "--vel", "3,4", "--at", "0"},
        {"orbit", "--body", "Earth", "--pos", "1", "--vel", "3,4", "--at", "0"},
        {"orbit", "--body", "Earth", "--pos", "nan,2", "--vel", "3,4", "--at", "0"},
        {"orbit", "--body", "Earth", "--pos", "1e6,0", "--vel", "0,1e3", "--at", "5,4"},
        {"orbit", "--body", "Earth", "--pos", "1e6,0", "--vel", "0,1e3", "--at", "0", "--time",
         "1"},
        {"orbit", "--body", "Pluto", "--pos", "1e6,0", "--vel", "0,1e3", "--at", "0"},
        {"orbit", "--body", "Earth", "--pos", "1e6,0", "--vel", "0,1e3", "--at"},
        {"orbit", "--body", "Earth", "--pos", "1e6,0", "--vel", "0,1e3", "--at", "0", "--x", "1"},
        {"kepler", "--e", "0.5"},
        {"kepler", "--e", "-1", "--M", "2"},
        {"bodies", "extra"},
    };
    for (const auto& args : cases) {
        SimResult run = Sim(args);
        // The size check is needed for the "bodies extra" case, which has no third argument.
        std::string line = args[0] + " " + (args.size() > 2 ? args[2] : "");
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_TRUE(run.out.empty()) << line;
        EXPECT_FALSE(run.err.empty()) << line;
        // The first newline must also be the last character. An empty text would pass this, as
        // npos equals 0 - 1 in unsigned arithmetic, so the check above is needed as well.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

TEST(KeplerCommand, SolvesFromArgumentsAndLines) {
    SimResult run = Sim({"kepler", "--e", "0.5", "--M", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto doc = apo::json::Parse(run.out);
    ASSERT_TRUE(doc.has_value());
    double E = (*doc)["E"].get<double>();
    // Putting the answer back into Kepler's equation, E - e sin E = M, tests it without a stored
    // reference value.
    EXPECT_NEAR(E - 0.5 * std::sin(E), 1, 1e-14);
    EXPECT_EQ((*doc)["e"], 0.5);
    EXPECT_TRUE(doc->contains("residual"));

    // Without arguments the command reads one "e M" pair per line. The blank fifth line yields no
    // result, and a bad line makes the final status 2 without stopping later ones.
    run = Sim({"kepler"}, "0.9 3\n2 -5000\nnot a line\n1.5 inf\n\n0 7\n");
    EXPECT_EQ(run.status, 2);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<Json> results;
    while (std::getline(lines, line)) results.push_back(*apo::json::Parse(line));
    ASSERT_EQ(results.size(), 3u);  // the two bad lines are skipped, the rest answered
    // For e above 1 the field E holds the hyperbolic anomaly, which satisfies e sinh H - H = M.
    double H = results[1]["E"].get<double>();
    EXPECT_NEAR(2 * std::sinh(H) - H, -5000, 1e-9);
    // On a circle the anomaly equals M, so exact equality is expected.
    EXPECT_EQ(results[2]["E"], 7.0);
    EXPECT_NE(run.err.find("line 3"), std::string::npos);
    EXPECT_NE(run.err.find("line 4"), std::string::npos);
}

TEST(BodiesCommand, ListsTheTreeWithItsFields) {
    SimResult run = Sim({"bodies"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto list = apo::json::Parse(run.out);
    ASSERT_TRUE(list.has_value() && list->is_array());
    ASSERT_FALSE(list->empty());
    EXPECT_EQ((*list)[0]["type"], "Star");
    EXPECT_TRUE((*list)[0]["parent"].is_null());
    // JSON has no infinity, so the root's unbounded sphere is written as a string.
    EXPECT_EQ((*list)[0]["SOI"], "inf");
    std::vector<std::string> seen;
    for (const Json& b : *list) {
        for (const char* key :
             {"bodyName", "type", "parent", "radius", "mass", "SOI", "orbitHeightM", "meanMotion",
              "orbitalVelocity", "minTimewarpHeightKm", "hasAtmosphere", "atmosphereHeightM"})
            EXPECT_TRUE(b.contains(key)) << key;
        // Tree order: a parent is listed before its satellites.
        if (!b["parent"].is_null()) {
            EXPECT_NE(std::find(seen.begin(), seen.end(), b["parent"].get<std::string>()),
                      seen.end());
        }
        // Added only after the parent check, so a body naming itself as parent would fail.
        seen.push_back(b["bodyName"].get<std::string>());
        if (b["bodyName"] == "Earth") {
            EXPECT_EQ(b["radius"], 315000.0);
        }
    }
}

}  // namespace
