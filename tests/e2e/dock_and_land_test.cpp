// Docking and a Moon landing through the real binaries, from flights this test prepares with
// game code and stores as the saved game: two craft in Earth orbit whose ports are a metre
// apart pull together and become one vessel in the game (the saved game afterwards holds one
// vessel with both craft's parts, the player's craft still the one controlled); the moon
// lander's top stage, three kilometres over the Moon and drifting, is brought down on its legs by
// the landing pilot and stands upright with nothing broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_process.h"
#include "flight/flight_fixture.h"
#include "flight/vessel_lifecycle.h"
#include "parts/docking_port_module.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/json/json.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "saving/game_saving.h"

namespace {

namespace fs = std::filesystem;
using apo::design::BuildSave;
using apo::orbits::Double3;
using apo::parts::FlightWorld;
using apo::parts::Vessel;
using apo::saving::GameSaving;

struct DockAndLand : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-dock-land-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    // APOAPSIS_SHOTS_DIR keeps the screenshots for a look.
    void TearDown() override {
        if (const char* keep = std::getenv("APOAPSIS_SHOTS_DIR"))
            for (const auto& f : fs::directory_iterator(dir))
                if (f.path().extension() == ".png" || f.path().extension() == ".json")
                    fs::copy_file(f.path(), fs::path(keep) / f.path().filename(),
                                  fs::copy_options::overwrite_existing);
        fs::remove_all(dir);
    }
    static GameSaving::GameSave SaveOf(FlightWorld& world) {
        GameSaving::Scene scene;
        scene.world = &world;
        return GameSaving::GetGameSaveData(scene, "prepared");
    }
    std::string Store() const {
        return (dir / "data" / apo::prefs::PreferenceStore::kFileName).string();
    }
};

apo::parts::Vec2 FaceOf(const apo::parts::DockingPortModule& port, float side) {
    return port.part->WorldPosition() + apo::parts::Vec2{0, side * 0.5f};
}

TEST_F(DockAndLand, TwoCraftInOrbitDockIntoOneInTheGame) {
    auto system = apo::parts::test::StockSystem();
    using P = BuildSave::PlacedPartSave;
    auto world = apo::parts::test::LaunchOrFail(
        *system, apo::parts::test::StockParts(),
        apo::parts::test::Design({P{"ProbeCore", {10, 0}, {}}, P{"DockingPort", {10, 1}, {}},
                                  P{"ProbeCore", {20, 0}, {}}, P{"DockingPort", {20, 1}, {}}}));
    auto& fleet = world->GetFleet();
    ASSERT_EQ(fleet.Vessels().size(), 2u);
    Vessel* main = fleet.MainVessel();
    Vessel* other =
        fleet.Vessels()[0].get() == main ? fleet.Vessels()[1].get() : fleet.Vessels()[0].get();
    apo::parts::DockingPortModule *mainPort = nullptr, *otherPort = nullptr;
    for (Vessel* v : {main, other})
        for (apo::parts::Part* p : v->partsManager.parts)
            if (auto* port = p->GetModule<apo::parts::DockingPortModule>())
                (v == main ? mainPort : otherPort) = port;
    ASSERT_TRUE(mainPort && otherPort);
    // A circle 300 km up; the other craft upside down above the player's, a metre between the
    // port faces, both moving along the circle.
    const auto* earth = system->Find("Earth");
    const double r = earth->radius + 300000;
    const float speed = float(std::sqrt(earth->mass / r));
    world->ReCenterOrigin({0, r, 0});
    world->PlaceBodyAt(*main, {0, r, 0});
    other->Body()->SetTransform(other->Body()->Position(), 180);
    other->Body()->SetTransform(other->Body()->Position() +
                                    (FaceOf(*mainPort, 1) - FaceOf(*otherPort, -1)) +
                                    apo::parts::Vec2{0, 1.0f},
                                180);
    for (Vessel* v : {main, other}) v->Body()->SetLinearVelocity({speed, 0});
    world->SyncFlights();
    const std::size_t parts = main->partsManager.parts.size() + other->partsManager.parts.size();
    {
        auto store = apo::prefs::PreferenceStore::Open(Store());
        ASSERT_TRUE(store);
        store->SetString("PersistantGameSave", SaveOf(*world).ToJsonString());
        store->Flush();
    }

    // Resumed in the game; the first autosave comes 10 s after the start.
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.timeoutSeconds = 120;
    const auto run = apo::e2e::RunProcess(
        APOAPSIS_BIN,
        {"--headless", "--data-dir", (dir / "data").string(), "--scene", "Game", "--frames", "720",
         "--screenshot", "20:" + (dir / "apart.png").string(), "--screenshot",
         "700:" + (dir / "docked.png").string()},
        options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto store = apo::prefs::PreferenceStore::Open(Store());
    ASSERT_TRUE(store);
    const auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
    ASSERT_TRUE(save && save->contains("vessels")) << run.err;
    ASSERT_EQ((*save)["vessels"].size(), 1u) << "the two craft did not dock";
    const auto& joined = (*save)["vessels"][0];
    EXPECT_EQ(joined["parts"].size(), parts);
    int ports = 0, cores = 0;
    for (const auto& p : joined["parts"]) {
        const std::string name = apo::json::GetString(p, "partName", "");
        ports += name == "DockingPort";
        cores += name == "ProbeCore";
    }
    EXPECT_EQ(ports, 2);
    EXPECT_EQ(cores, 2);
    EXPECT_EQ(apo::json::GetInt(*save, "mainVesselId", -1), 0);
    // Still on its circle round the Earth.
    const double x = joined["globalPosition"]["x"].get<double>();
    const double y = joined["globalPosition"]["y"].get<double>();
    EXPECT_NEAR(std::hypot(x, y), r, 2000);
    EXPECT_EQ(apo::json::GetString(joined, "adress", ""), "Earth");
    EXPECT_TRUE(fs::exists(dir / "docked.png"));
}

// The parts of the stock moon lander above its last stack separator: the stage that lands.
BuildSave LanderTop() {
    BuildSave full = apo::parts::test::StockDesign("moon_lander.json");
    float separator = -1e9f;
    for (const auto& p : full.parts)
        if (p.partName == "SeparatorStack") separator = std::max(separator, p.position.y);
    BuildSave top = full;
    top.parts.clear();
    for (const auto& p : full.parts)
        if (p.position.y > separator) top.parts.push_back(p);
    return top;
}

std::vector<apo::json::Json> Lines(const std::string& out) {
    std::vector<apo::json::Json> lines;
    std::stringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (auto j = apo::json::Parse(line); j && j->is_object()) lines.push_back(*j);
    return lines;
}

TEST_F(DockAndLand, TheLanderComesDownOnTheMoonOnItsLegsAndStandsUpright) {
    auto system = apo::parts::test::StockSystem();
    const auto* moon = system->Find("Moon");
    FlightWorld world(*system, apo::parts::test::StockParts(), "Moon");
    std::string error;
    Vessel* lander = world.Launch(LanderTop(), &error);
    ASSERT_NE(lander, nullptr) << error;
    const std::size_t parts = lander->partsManager.parts.size();
    // Three kilometres over the Moon's radius (above its highest ground), drifting sideways
    // and sinking.
    const double r = moon->radius + 3000;
    world.ReCenterOrigin({0, r, 0});
    world.PlaceBodyAt(*lander, {0, r, 0});
    lander->Body()->SetLinearVelocity({30, -10});
    world.SyncFlights();
    const fs::path save = dir / "above_the_moon.json";
    std::ofstream(save) << SaveOf(world).ToJsonString();

    apo::e2e::ProcessOptions options;
    options.timeoutSeconds = 120;
    const auto run =
        apo::e2e::RunProcess(APOAPSIS_SIM_BIN,
                             {"fly", "--save", save.string(), "--land", "--seconds", "150",
                              "--screenshot", "40:" + (dir / "descent.png").string(),
                              "--screenshot", "149:" + (dir / "landed.png").string()},
                             options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_GT(lines.size(), 100u) << run.out;
    EXPECT_EQ(lines.front()["body"], "Moon");
    // The second before the legs first touch: slow.
    std::size_t touch = 0;
    while (touch < lines.size() && !lines[touch].value("onSurface", false)) ++touch;
    ASSERT_LT(touch, lines.size()) << "never touched the ground";
    ASSERT_GT(touch, 0u);
    EXPECT_LT(lines[touch - 1]["speed"].get<double>(), 5) << lines[touch - 1].dump();
    // Standing still and upright at the end, on the Moon, nothing broken off.
    const auto& last = lines.back();
    EXPECT_EQ(last["pilot"], "Landed") << last.dump();
    EXPECT_TRUE(last.value("onSurface", false));
    EXPECT_LT(last["speed"].get<double>(), 0.3);
    EXPECT_LT(std::fabs(last["heading"].get<double>()), 15) << "not upright";
    EXPECT_EQ(last["parts"].get<std::size_t>(), parts);
    EXPECT_EQ(last["vessels"], 1);
    EXPECT_EQ(last["body"], "Moon");
    // Every line from the touch on stands (it does not tip over or bounce away).
    for (std::size_t i = touch + 3; i < lines.size(); ++i)
        EXPECT_LT(std::fabs(lines[i]["heading"].get<double>()), 15) << lines[i].dump();
    EXPECT_TRUE(fs::exists(dir / "landed.png"));
}

}  // namespace
