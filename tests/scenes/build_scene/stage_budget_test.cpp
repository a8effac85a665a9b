// The Build scene's stage figures, which run the flight's own staging and fuel flow, against
// the rocket equation worked out here from the raw catalogue and design files: each stack
// stage's delta-v from its masses, propellant and engines, and its thrust-to-weight ratio
// under the launch body's surface gravity (GM / r^2 from the solar system file).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "design/build_save.h"
#include "orbits/solar_system.h"
#include "parts/flight_modules.h"
#include "parts/part_database.h"
#include "platform/json/json.h"
#include "scenes/build_scene/stage_budget.h"
#include "scenes/build_scene/stage_readout.h"

namespace apo::design {
namespace {

const std::string kContent = APOAPSIS_CONTENT_DIR;

// A file that cannot be opened leaves the text empty, so the parser is handed an empty string.
json::Json ReadJson(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return json::Json::parse(s.str());
}

// One part's figures as the catalogue file gives them. The mass includes the propellant, which is
// why a burn can be taken straight off it. Consumption is mass per second, so thrust divided by
// consumption is the exhaust speed.
struct RawPart {
    double mass = 0, propellant = 0, thrust = 0, consumption = 0;
};

// A field is either a plain number or a reference whose slot is an index into the values of the
// part's ValuesModule. A value without a floatValue counts as 0, and a reference in a part with no
// ValuesModule gives NAN.
double Value(const json::Json& modules, const json::Json& field) {
    if (field.is_number()) return field.get<double>();
    for (const auto& m : modules)
        if (m["type"] == "ValuesModule")
            return m["values"][field["slot"].get<int>()].value("floatValue", 0.0);
    return NAN;
}

// Reads every JSON file in the parts folder into one table by part name. If a name occurs twice,
// the part read later replaces the earlier one.
std::map<std::string, RawPart> RawCatalogue() {
    std::map<std::string, RawPart> parts;
    for (const auto& entry : std::filesystem::directory_iterator(kContent + "/parts")) {
        if (entry.path().extension() != ".json") continue;
        const json::Json file = ReadJson(entry.path().string());
        for (const auto& p : file["parts"]) {
            RawPart raw;
            const json::Json& t = p["template"];
            raw.mass = t["mass"].get<double>();
            for (const auto& m : t["modules"]) {
                // Power is stored as a resource as well, but it must not count as mass to be
                // burnt. Several tanks in one part add up.
                if (m["type"] == "ResourceModule" && m["resourceType"] != "Power")
                    raw.propellant += Value(t["modules"], m["resourceAmount"]);
                if (m["type"] == "EngineModule") {
                    raw.thrust = m["thrust"].get<double>();
                    raw.consumption = Value(t["modules"], m["consumption"]);
                }
            }
            parts[p["name"].get<std::string>()] = raw;
        }
    }
    return parts;
}

// Searches the tree of bodies from the root, with a list of those still to visit in place of
// recursion. The file's mass field is used as GM, so dividing by the radius squared gives the
// gravity without a further constant. NAN for a missing home body fails the caller's check that
// gravity is positive.
double HomeGravity() {
    const json::Json system = ReadJson(kContent + "/solar_system.json");
    std::vector<const json::Json*> todo{&system["root"]};
    while (!todo.empty()) {
        // Refers to the JSON node itself, not to the list's element, so it stays valid after the
        // pop and while satellites are added.
        const json::Json& body = *todo.back();
        todo.pop_back();
        if (body["bodyName"] == orbits::kHomeBodyName)
            return body["mass"].get<double>() / std::pow(body["radius"].get<double>(), 2);
        for (const auto& s : body["satellites"]) todo.push_back(&s);
    }
    return NAN;
}

// Stack stages from the bottom: the parts up to and including each stack separator. Each
// stage burns its own propellant with its own engines under everything above it. An engine part
// that carries propellant of its own (a solid booster) burns only that; the other engines share
// the stage's tanks. The burn goes in phases, each ending when a booster or the tanks run dry,
// with the rocket equation over each phase at the engines' combined exhaust speed.
std::vector<StageFigures> RocketEquation(const json::Json& design, double gravity) {
    const auto raw = RawCatalogue();
    std::vector<std::pair<double, std::string>> byHeight;
    for (const auto& p : design["parts"])
        byHeight.emplace_back(p["position"]["y"].get<double>(), p["partName"].get<std::string>());
    // Sorts from the bottom up by height, with equal heights in order of name.
    std::sort(byHeight.begin(), byHeight.end());
    std::vector<std::vector<std::string>> stages(1);
    for (const auto& [y, name] : byHeight) {
        // The part is added before the separator check, so a separator counts with the stage below
        // it. Engine, tank, separator, capsule become a first stage of three parts and a second
        // with the capsule alone.
        stages.back().push_back(name);
        if (name == "SeparatorStack") stages.emplace_back();
    }
    std::vector<StageFigures> out;
    for (std::size_t s = 0; s < stages.size(); ++s) {
        // m0 is the full mass at ignition: this stage and everything above it. Stages below are
        // left out because they have been dropped by then.
        double m0 = 0, thrust = 0;
        for (std::size_t above = s; above < stages.size(); ++above)
            for (const auto& name : stages[above]) m0 += raw.at(name).mass;
        struct Burner {
            double thrust, flow, fuel;  // fuel < 0: from the shared tanks
        };
        std::vector<Burner> burners;
        double shared = 0;
        for (const auto& name : stages[s]) {
            const RawPart& part = raw.at(name);
            thrust += part.thrust;
            // An engine without propellant of its own is marked with -1 and draws on the shared
            // tanks. Propellant in parts that give no thrust goes into those tanks.
            if (part.thrust > 0)
                burners.push_back(
                    {part.thrust, part.consumption, part.propellant > 0 ? part.propellant : -1});
            else
                shared += part.propellant;
        }
        // Stages without an engine give no entry, so a position in the result counts burning
        // stages only.
        if (thrust == 0) continue;
        const double ignitionThrust = thrust;
        double mass = m0, deltaV = 0, seconds = 0;
        while (true) {
            // Total flow, total thrust and the part of the flow that comes from the tanks, summed
            // over the engines still burning. The phase becomes the shortest time until one of the
            // sources is empty.
            double f = 0, F = 0, sharedFlow = 0;
            double phase = INFINITY;
            for (const Burner& b : burners) {
                // Positive fuel is a booster still burning, negative an engine on the tanks, and
                // zero a booster that has burnt out.
                const bool burning = b.fuel > 0 || (b.fuel < 0 && shared > 0);
                if (!burning) continue;
                f += b.flow;
                F += b.thrust;
                if (b.fuel > 0)
                    phase = std::min(phase, b.fuel / b.flow);
                else
                    sharedFlow += b.flow;
            }
            if (f == 0) break;
            if (sharedFlow > 0) phase = std::min(phase, shared / sharedFlow);
            // F / f is the combined exhaust speed. At 3000 m/s, with the mass going from 10 to 5,
            // the phase adds 3000 * ln 2, about 2079 m/s.
            deltaV += F / f * std::log(mass / (mass - f * phase));
            mass -= f * phase;
            seconds += phase;
            shared = std::max(0.0, shared - sharedFlow * phase);
            for (Burner& b : burners)
                if (b.fuel > 0) b.fuel = std::max(0.0, b.fuel - b.flow * phase);
            // Rounding can leave a trace of fuel in a source that has just run dry. Setting it to
            // zero keeps that trace from starting another, meaningless phase. As each phase
            // empties at least one source, the loop ends.
            if (sharedFlow > 0 && shared <= 1e-9) shared = 0;
            for (Burner& b : burners)
                if (b.fuel > 0 && b.fuel <= 1e-9) b.fuel = 0;
        }
        // The thrust-to-weight ratio belongs to the moment of ignition, so it uses the saved
        // thrust and m0 instead of the mass left after the burn.
        out.push_back({deltaV, ignitionThrust / (m0 * gravity), seconds});
    }
    return out;
}

// The part database and solar system that the budget needs. Module types are registered before the
// parts are loaded. The constructor reports no errors, so each test checks both pointers before
// using them.
struct Flight {
    Flight() {
        parts::RegisterFlightModules();
        std::string error;
        database = parts::PartDatabase::LoadContent(kContent, &error);
        system = orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(kContent), &error);
    }
    std::unique_ptr<parts::PartDatabase> database;
    std::unique_ptr<orbits::SolarSystem> system;
};

TEST(StageBudget, StackedStockDesignsMatchTheRocketEquation) {
    Flight flight;
    ASSERT_TRUE(flight.database && flight.system);
    const double g = HomeGravity();
    ASSERT_GT(g, 0);
    for (const char* name : {"hopper", "orbiter", "satellite_launcher"}) {
        const json::Json file = ReadJson(kContent + "/designs/" + name + ".json");
        std::string error;
        const auto design = BuildSave::Parse(file.dump(), &error);
        ASSERT_TRUE(design) << name << ": " << error;
        // The same file goes two ways: through the game's own parser into StageBudget, and as raw
        // JSON into the equation, so the two results share no game code beyond reading JSON.
        const auto expected = RocketEquation(file, g);
        const auto got =
            StageBudget(*design, *flight.database, *flight.system, orbits::kHomeBodyName);
        // Stops the test on a mismatch, because the loop indexes both lists with the same counter.
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            std::cout << name << " stage " << i + 1 << ": " << got[i].deltaV << " m/s (equation "
                      << expected[i].deltaV << "), TWR " << got[i].thrustToWeight << " ("
                      << expected[i].thrustToWeight << ")\n";
            // Half a percent is allowed: 10 m/s for a stage of 2000 m/s.
            EXPECT_NEAR(got[i].deltaV, expected[i].deltaV, expected[i].deltaV * 0.005)
                << name << " stage " << i + 1;
            EXPECT_NEAR(got[i].thrustToWeight, expected[i].thrustToWeight, 1e-3)
                << name << " stage " << i + 1;
            EXPECT_NEAR(got[i].burnSeconds, expected[i].burnSeconds, 0.2)
                << name << " stage " << i + 1;
        }
    }
}

// Side boosters light with the core and fall away with their separators; every stage the
// flight fires burns, and the whole rocket carries more than the orbiter.
TEST(StageBudget, BoostersAndThreeStagesAllBurn) {
    Flight flight;
    ASSERT_TRUE(flight.database && flight.system);
    std::string error;
    auto lander = BuildSave::ReadFile(kContent + "/designs/moon_lander.json", &error);
    ASSERT_TRUE(lander) << error;
    const auto design = BuildSave::Parse(*lander, &error);
    ASSERT_TRUE(design) << error;
    const auto stages =
        StageBudget(*design, *flight.database, *flight.system, orbits::kHomeBodyName);
    for (const StageFigures& s : stages)
        std::cout << "moon_lander: " << s.deltaV << " m/s, TWR " << s.thrustToWeight << "\n";
    // Has to stop the test if it fails: front() is called further down and needs a stage to be
    // there.
    ASSERT_GE(stages.size(), 3u);
    double total = 0;
    for (const StageFigures& s : stages) {
        EXPECT_GT(s.deltaV, 0);
        EXPECT_GT(s.thrustToWeight, 0);
        EXPECT_TRUE(std::isfinite(s.deltaV));
        total += s.deltaV;
    }
    EXPECT_GT(stages.front().thrustToWeight, 1) << "the lander lifts off";
    EXPECT_GT(total, 3000);
}

TEST(StageBudget, NothingBurnsNothingShows) {
    Flight flight;
    ASSERT_TRUE(flight.database && flight.system);
    std::string error;
    auto rover = BuildSave::ReadFile(kContent + "/designs/rover.json", &error);
    ASSERT_TRUE(rover) << error;
    const auto design = BuildSave::Parse(*rover, &error);
    ASSERT_TRUE(design) << error;
    // Having nothing to burn is a normal answer, an empty list and not a stage of zeros. An empty
    // save and an unknown body name are expected to give an empty list as well.
    EXPECT_TRUE(
        StageBudget(*design, *flight.database, *flight.system, orbits::kHomeBodyName).empty());
    EXPECT_TRUE(
        StageBudget(BuildSave{}, *flight.database, *flight.system, orbits::kHomeBodyName).empty());
    EXPECT_TRUE(StageBudget(*design, *flight.database, *flight.system, "NoSuchBody").empty());
}

// Speeds are shown in whole metres per second and ratios with two decimals, so 1.526 reads 1.53. A
// value that is not finite becomes a dash.
TEST(StageReadout, NumbersReadPlainlyAndNeverAsNaN) {
    EXPECT_EQ(SpeedText(1234.4), "1234");
    EXPECT_EQ(SpeedText(NAN), "-");
    EXPECT_EQ(RatioText(1.526), "1.53");
    EXPECT_EQ(RatioText(INFINITY), "-");
}

}  // namespace
}  // namespace apo::design
