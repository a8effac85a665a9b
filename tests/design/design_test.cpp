// The stock designs: each loads cleanly, and the orbital rocket carries the delta-v and
// lift-off thrust it needs, worked out here with the rocket equation from the raw catalogue
// files (not through the catalogue code).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "design/design_check.h"
#include "design/part_catalogue.h"
#include "platform/json/json.h"
#include "test_catalogue.h"

namespace apo::design {
namespace {

const std::string kContent = APOAPSIS_CONTENT_DIR;

// A file that cannot be opened comes back as an empty string. Nothing is reported here, so the
// trouble first shows where the caller parses the text.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Catalogue figures for one part. The zero defaults let a stage add up every part without asking
// its kind: a part with no engine adds no thrust, one with no tank adds no propellant.
struct RawPart {
    double mass = 0, propellant = 0, thrust = 0, consumption = 0;
};

// A value field: a number or a slot of the part's first ValuesModule.
double Value(const json::Json& modules, const json::Json& field) {
    if (field.is_number()) return field.get<double>();
    // Only the first ValuesModule counts, and slot is an index into its values. An entry without a
    // floatValue reads as 0.
    for (const auto& m : modules)
        if (m["type"] == "ValuesModule")
            return m["values"][field["slot"].get<int>()].value("floatValue", 0.0);
    // With no ValuesModule to look in, NaN spreads through the sums into the delta-v, and a
    // comparison with NaN is false, so the test fails instead of passing on a made-up zero.
    return NAN;
}

// Reads each parts file into a map by part name. If a name occurs twice, the entry read last
// replaces the earlier one.
std::map<std::string, RawPart> RawCatalogue() {
    std::map<std::string, RawPart> parts;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/parts")) {
        if (entry.path().extension() != ".json") continue;
        const json::Json file = json::Json::parse(ReadAll(entry.path().string()));
        for (const auto& p : file["parts"]) {
            RawPart raw;
            const json::Json& t = p["template"];
            raw.mass = t["mass"].get<double>();
            for (const auto& m : t["modules"]) {
                // Several tanks in one part add up. Power is left out because it is not mass
                // thrown out of the nozzle, and counting it would inflate the mass ratio.
                if (m["type"] == "ResourceModule" && m["resourceType"] != "Power")
                    raw.propellant += Value(t["modules"], m["resourceAmount"]);
                if (m["type"] == "EngineModule") {
                    // Thrust is read as a plain number, while consumption may be a slot and so
                    // goes through Value. With several engine modules in one part the last one
                    // wins.
                    raw.thrust = m["thrust"].get<double>();
                    raw.consumption = Value(t["modules"], m["consumption"]);
                }
            }
            parts[p["name"].get<std::string>()] = raw;
        }
    }
    return parts;
}

const PartCatalogue& Content() {
    return test::StockContent();
}

TEST(StockDesigns, EveryDesignLoadsWithoutDropsOrOverlaps) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/designs")) {
        if (entry.path().extension() != ".json") continue;
        ++count;
        std::string error;
        auto check = CheckDesignFile(entry.path().string(), Content(), &error);
        // Stops the test here on failure, since the lines below dereference check.
        ASSERT_TRUE(check) << error;
        EXPECT_GT(check->parts, 0) << entry.path();
        EXPECT_EQ(check->dropped, 0) << entry.path();
        EXPECT_EQ(check->overlaps, 0) << entry.path();
        EXPECT_TRUE(check->control) << entry.path();
        EXPECT_GE(check->min.x, 0) << entry.path();
        EXPECT_GE(check->min.y, 0) << entry.path();
    }
    // Without a minimum count, an empty designs folder would pass with nothing checked.
    EXPECT_GE(count, 4);
}

// Stages split at each stack separator; the separator stays with the stage below it.
TEST(StockDesigns, TheOrbitalRocketCanReachOrbit) {
    const auto raw = RawCatalogue();
    const json::Json design = json::Json::parse(ReadAll(kContent + "/designs/orbiter.json"));
    // Starts with one empty stage so that stages.back() is valid for the first part.
    std::vector<std::vector<std::string>> stages(1);
    std::vector<std::pair<double, std::string>> byHeight;
    for (const auto& p : design["parts"])
        byHeight.emplace_back(p["position"]["y"].get<double>(), p["partName"].get<std::string>());
    // Pairs sort by the height of the part's origin, then by name, so parts at equal height come
    // in alphabetical order. That order decides the stage of a part level with the separator.
    std::sort(byHeight.begin(), byHeight.end());
    for (const auto& [y, name] : byHeight) {
        stages.back().push_back(name);
        if (name == "SeparatorStack") stages.emplace_back();
    }
    // Exactly one separator is expected: index 0 is the lower stage, index 1 the upper. The code
    // below reads stages[1] and would run past the end without this stop.
    ASSERT_EQ(stages.size(), 2u);

    // The full mass of the upper stage, which the lower stage has to carry as dead weight.
    double above = 0;
    for (const auto& name : stages[1]) above += raw.at(name).mass;
    double deltaV = 0, liftOffThrust = 0, total = above;
    for (int s = 1; s >= 0; --s) {
        double mass = 0, propellant = 0, thrust = 0, flow = 0;
        for (const auto& name : stages[s]) {
            const RawPart& p = raw.at(name);
            mass += p.mass;
            propellant += p.propellant;
            thrust += p.thrust;
            flow += p.consumption;
        }
        ASSERT_GT(thrust, 0);
        // Catalogue mass includes propellant, so m0 is the mass at ignition and m0 - propellant
        // the mass at burnout. A 30 t lower stage with 20 t of propellant under a 10 t upper stage
        // has m0 = 40 and gains isp * ln(40 / 20).
        const double m0 = (s == 1 ? 0 : above) + mass;
        // Thrust in kN over flow in t/s gives m/s directly: 100 kN at 0.04 t/s is 2500 m/s.
        const double isp = thrust / flow;  // effective exhaust speed, m/s
        deltaV += isp * std::log(m0 / (m0 - propellant));
        if (s == 0) {
            liftOffThrust = thrust;
            total = m0;
        }
    }
    // Low orbit needs about 1.65 km/s; gravity and drag on the way up take about another
    // 1.1 km/s, and a tenth to spare makes it a rocket a new player reaches orbit with (the
    // flight tests fly it there by several gravity turns).
    EXPECT_GE(deltaV, 3100);
    EXPECT_LE(deltaV, 4000);
    // kN divided by (m/s^2 times t) has no unit. The mass is that of the whole rocket, taken from
    // the pass for stage 0.
    const double twr = liftOffThrust / (9.8 * total);
    EXPECT_GE(twr, 1.3);
    EXPECT_LE(twr, 3.0);

    std::string error;
    auto check = CheckDesignFile(kContent + "/designs/orbiter.json", Content(), &error);
    ASSERT_TRUE(check) << error;
    EXPECT_NEAR(check->thrustToWeight, twr, 1e-4);  // the upper engine sits on the separator
    EXPECT_EQ(check->launchWarning, "none");
}

TEST(StockDesigns, TheHopperIsOneLiquidEngineWithoutSeparator) {
    const json::Json design = json::Json::parse(ReadAll(kContent + "/designs/hopper.json"));
    int engines = 0;
    for (const auto& p : design["parts"]) {
        const PartData* data = Content().Find(p["partName"].get<std::string>());
        ASSERT_TRUE(data);
        EXPECT_NE(data->kind, "separator");
        // The comparison adds 1 for an engine and 0 for another kind.
        engines += data->kind == "engine";
    }
    EXPECT_EQ(engines, 1);
}

TEST(StockDesigns, LanderHasLegsAndRoverHasPoweredWheels) {
    auto kinds = [](const char* file) {
        // A multiset keeps repeated kinds, so count() gives the number of parts of a kind and not
        // just whether there is one.
        std::multiset<std::string> k;
        const json::Json design = json::Json::parse(ReadAll(kContent + "/designs/" + file));
        for (const auto& p : design["parts"])
            k.insert(Content().Find(p["partName"].get<std::string>())->kind);
        return k;
    };
    const auto lander = kinds("moon_lander.json");
    EXPECT_EQ(lander.count("leg"), 2u);
    EXPECT_GE(lander.count("engine"), 2u);
    const auto rover = kinds("rover.json");
    EXPECT_EQ(rover.count("wheel"), 2u);
    EXPECT_TRUE(rover.count("battery") || rover.count("generator"));
}

TEST(DesignCheck, HostileFilesGetAReason) {
    const std::string dir = ::testing::TempDir() + "/design_check";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    };
    // The reason is a fragment looked for inside the error text, so the rest of the message may be
    // reworded freely.
    struct Case {
        std::string path;
        const char* reason;
    };
    // The write calls run while this list is built, so both files exist before the loop starts.
    // The big file holds 307200 spaces, missing.json is not written here, and the last path is the
    // directory itself.
    const std::vector<Case> cases = {
        {write("empty.json", ""), "not valid JSON"},
        {write("big.json", std::string(300 * 1024, ' ')), "bytes"},
        {dir + "/missing.json", "not a readable file"},
        {dir, "not a readable file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(CheckDesignFile(c.path, Content(), &error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    auto unknown = CheckDesignFile(
        write("unknown.json", R"({"parts":[{"partName":"Nope"},{"partName":"Nada"}]})"), Content(),
        &error);
    // Unknown part names are not a load failure: the check succeeds, counts both parts as dropped
    // and warns that none are left.
    ASSERT_TRUE(unknown) << error;
    EXPECT_EQ(unknown->parts, 0);
    EXPECT_EQ(unknown->dropped, 2);
    EXPECT_EQ(unknown->launchWarning, "no parts");
    // The extent of a design with no parts must still be a finite number, not the infinity a
    // running minimum may start from.
    EXPECT_TRUE(std::isfinite(unknown->min.x));
}

}  // namespace
}  // namespace apo::design
