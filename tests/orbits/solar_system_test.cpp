// The authored solar system and the checks that guard it, the body tree, and the lookups.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "orbits/kepler.h"
#include "orbits/solar_system.h"
#include "platform/log/log_capture.h"

namespace apo::orbits {
namespace {

// Reads the raw text, so a case can change the document before the loader sees it. If the file
// cannot be opened this yields an empty string, and the parse assertion in the caller stops the
// test.
std::string ContentText() {
    std::ifstream file(SolarSystem::FilePath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A failed load records a non-fatal failure carrying the loader's message and still returns null,
// so callers must assert on the pointer before using it.
std::unique_ptr<SolarSystem> Load() {
    std::string error;
    auto system = SolarSystem::LoadFile(SolarSystem::FilePath(), &error);
    EXPECT_NE(system, nullptr) << error;
    return system;
}

TEST(SolarSystemContent, LoadsAndMeetsTheGameRequirements) {
    auto system = Load();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(ValidateSolarSystem(*system).empty());
    int planets = 0, moons = 0;
    for (const auto* b : system->bodies()) {
        // The comparison adds 0 or 1, so the sums count bodies by type.
        planets += b->type == CelestialBodyData::Type::Planet;
        moons += b->type == CelestialBodyData::Type::Moon;
    }
    EXPECT_GE(planets, 5);
    EXPECT_GE(moons, 4);
    const CelestialBodyData* earth = system->Find("Earth");
    ASSERT_NE(earth, nullptr);
    // A saved game starts 315,000 m above Earth's centre: on its surface.
    EXPECT_EQ(earth->radius, 315000);
    // Mass is stored as the gravitational parameter in m^3/s^2, not kilograms, so dividing by the
    // squared radius gives surface gravity directly. With a radius of 315,000 m, 9.8 m/s^2 needs a
    // value near 9.724e11.
    EXPECT_NEAR(earth->mass / (earth->radius * earth->radius), 9.8, 0.05);
    EXPECT_TRUE(earth->atmosphereData.hasAtmosphere);
    EXPECT_EQ(earth->atmosphereData.atmosphereHeightM, 30000);
    EXPECT_EQ(earth->minTimewarpHeightKm, 25);
    EXPECT_FALSE(earth->satellites.empty());
    EXPECT_TRUE(std::isinf(system->root()->orbitData.SOI));
}

// Independent of the validator: every body's circle obeys Kepler's third law around its
// parent and its state at time 0 matches the authored velocity.
TEST(SolarSystemContent, BodyOrbitsAreCircularKeplerOrbits) {
    auto system = Load();
    ASSERT_NE(system, nullptr);
    // The root has no orbit and must stay at the origin at any time; 12345 s is just a non-zero
    // sample.
    EXPECT_EQ(system->root()->GetSolarSystemPosition(12345.0), Double3::zero);
    for (const auto* b : system->bodies()) {
        if (!b->parentBody) continue;
        double R = b->orbitData.orbitHeightM();
        // Exact equality is intended: at time 0 a body sits on its parent's +x axis with no
        // rounding allowed.
        EXPECT_EQ(b->GetPosOut(0), Double3(R, 0, 0)) << b->bodyName;
        // The signed speed goes straight into y. From the +x axis, a negative value moves the body
        // towards -y, which is clockwise.
        EXPECT_EQ(b->GetVelOut(0), Double3(0, b->orbitData.orbitalVelocity, 0)) << b->bodyName;
        // Circular speed is sqrt(mu / R), with the parent's mass as mu. The authored velocity is
        // negated in the next check because clockwise orbits store it below zero.
        double speed = std::sqrt(b->parentBody->mass / R);
        EXPECT_NEAR(-b->orbitData.orbitalVelocity, speed, 1e-9 * speed) << b->bodyName;
        // Velocity is the time derivative of position (central difference).
        double t = 1000, dt = 1e-3;
        Double3 d = (b->GetPosOut(t + dt) - b->GetPosOut(t - dt)) / (2 * dt);
        EXPECT_NEAR((d - b->GetVelOut(t)).magnitude2d(), 0, 1e-6 * speed) << b->bodyName;
        EXPECT_LE(R + b->orbitData.SOI, kMapMaxExtentM);
    }
    const CelestialBodyData* moon = system->Find("Earth")->satellites[0];
    double t = 5e5;
    // Two terms are enough because the planet's own parent is the star, which stays at the origin.
    EXPECT_EQ(moon->GetSolarSystemPosition(t), moon->GetPosOut(t) + moon->parentBody->GetPosOut(t));
}

// An address is the path of satellite indices down from the star: empty for the star, {2} for its
// third planet, {2, 0} for that planet's first moon.
TEST(SolarSystemTree, AddressesAndLookup) {
    auto system = Load();
    ASSERT_NE(system, nullptr);
    const CelestialBodyData* star = system->root();
    EXPECT_TRUE(star->GetAdress().empty());
    ASSERT_GE(star->satellites.size(), 3u);
    const CelestialBodyData* third = star->satellites[2];
    EXPECT_EQ(third->GetAdress(), std::vector<int>{2});
    for (std::size_t p = 0; p < star->satellites.size(); ++p)
        for (std::size_t m = 0; m < star->satellites[p]->satellites.size(); ++m) {
            const auto* moon = star->satellites[p]->satellites[m];
            EXPECT_EQ(moon->GetAdress(), (std::vector<int>{int(p), int(m)}));
            EXPECT_TRUE(moon->ParentHasThisBodyAsSatellite());
        }

    // Collects the log lines written from here on, so the test can check what a lookup reports as
    // well as what it returns.
    log::Capture capture;
    std::vector<std::string>& lines = capture.lines;
    EXPECT_EQ(system->GetPlanetByName(star->bodyName), star);
    EXPECT_EQ(lines.size(), 1u);  // no array-length line for the star
    lines.clear();
    EXPECT_EQ(system->GetPlanetByName("Moon"), system->Find("Moon"));
    EXPECT_EQ(system->GetPlanetByName("earth"), nullptr);  // case matters
    // The lines are not cleared between the two lookups, so the back belongs to the failed
    // \"earth\" search and the front to the earlier \"Moon\" one.
    EXPECT_EQ(lines.back(), " Could not find a celestial body with this adress");
    EXPECT_EQ(lines.front(), "需要的星球是：Moon");
}

// Each case breaks one thing in the real file; the loader must refuse it with a message that
// names the problem.
TEST(SolarSystemValidator, RefusesBadData) {
    const std::string good = ContentText();
    auto document = json::Parse(good);
    ASSERT_TRUE(document.has_value());
    // Returns a reference into the given document, so edits through it change that copy. Without
    // an Earth it falls back to the root.
    auto earthOf = [](json::Json& d) -> json::Json& {
        for (auto& p : d["root"]["satellites"])
            if (p["bodyName"] == "Earth") return p;
        return d["root"];
    };
    struct Case {
        const char* name;
        // A plain function pointer, so the case lambdas cannot capture; they work through the
        // whole document and its Earth entry.
        void (*mutate)(json::Json& d, json::Json& earth);
        const char* expected;
    };
    const Case cases[] = {
        {"counterclockwise",
         [](json::Json&, json::Json& e) {
             e["orbitData"]["_meanMotion"] = -e["orbitData"]["_meanMotion"].get<double>();
         },
         "clockwise"},
        {"velocity",
         [](json::Json&, json::Json& e) {
             e["orbitData"]["orbitalVelocity"] =
                 e["orbitData"]["orbitalVelocity"].get<double>() * 1.01;
         },
         "orbitalVelocity"},
        {"heavier parent",
         [](json::Json& d, json::Json&) {
             // The planets keep their old speeds, but a parent 1.5 times heavier needs sqrt(1.5),
             // about 1.22 times, as much.
             d["root"]["mass"] = d["root"]["mass"].get<double>() * 1.5;
         },
         "parent's mass"},
        {"moon outside",
         [](json::Json&, json::Json& e) { e["satellites"][0]["orbitData"]["SOI"] = 1e9; },
         "inside the parent's SOI"},
        {"finite star", [](json::Json& d, json::Json&) { d["root"]["orbitData"]["SOI"] = 1e20; },
         "infinite"},
        {"duplicate",
         [](json::Json& d, json::Json& e) {
             // This makes a duplicate only while Earth is not itself the star's first satellite.
             e["bodyName"] = d["root"]["satellites"][0]["bodyName"];
         },
         "twice"},
        {"no moon", [](json::Json&, json::Json& e) { e["satellites"] = json::Json::array(); },
         "with a moon"},
        {"text mass", [](json::Json&, json::Json& e) { e["mass"] = "heavy"; },
         "'mass' must be a number"},
        {"no radius", [](json::Json&, json::Json& e) { e.erase("radius"); }, "radius"},
        {"bad type", [](json::Json&, json::Json& e) { e["type"] = "Comet"; }, "'type'"},
        {"too deep",
         [](json::Json&, json::Json& e) {
             // Puts a copy of the moon under itself, giving four levels: star, planet, moon and
             // moon's moon.
             e["satellites"][0]["satellites"] = json::Json::array({e["satellites"][0]});
         },
         "at most"},
        {"too far",
         [](json::Json&, json::Json& e) {
             // Still a valid orbit, but beyond the map: move it out with a consistent speed.
             double mu = 1e18, R = 3e11;
             // With these numbers the speed is about -1826 m/s and the mean motion about -6.09e-9
             // rad/s, so velocity still equals mean motion times radius.
             e["orbitData"]["orbitHeightMm"] = R / 1e6;
             e["orbitData"]["_meanMotion"] = -std::sqrt(mu / (R * R * R));
             e["orbitData"]["orbitalVelocity"] = -std::sqrt(mu / R);
         },
         "map"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one mutation from leaking into the next.
        json::Json d = *document;
        c.mutate(d, earthOf(d));
        std::string error;
        EXPECT_EQ(SolarSystem::FromJson(d, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_EQ(SolarSystem::FromText("{\"root\": [", &error), nullptr);
    EXPECT_NE(error.find("JSON"), std::string::npos);
    // This text is valid JSON, but its top level is an array rather than an object, so it must be
    // refused after parsing succeeds.
    EXPECT_EQ(SolarSystem::FromText("[1, 2]", &error), nullptr);
    EXPECT_EQ(SolarSystem::LoadFile("/nonexistent/solar_system.json", &error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// The overload taking bodies must agree with the one taking radii in metres.
TEST(KeplerBodies, PhaseAngleUsesOrbitRadii) {
    auto system = Load();
    ASSERT_NE(system, nullptr);
    const auto* earth = system->Find("Earth");
    const auto* mars = system->Find("Mars");
    EXPECT_DOUBLE_EQ(
        Kepler::GetPhaseAngle(*earth, *mars),
        Kepler::GetPhaseAngle(earth->orbitData.orbitHeightM(), mars->orbitData.orbitHeightM()));
}

}  // namespace
}  // namespace apo::orbits
