// The map through the real game binary: a flight saved in a low orbit is resumed, the m key
// opens the map, the wheel zooms it out, escape leaves (saving), and the save holds the open
// map at its new zoom; started again, the game reopens the map where it was.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "e2e/run_process.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "saving/game_saving.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"

namespace apo::e2e {
namespace {

namespace fs = std::filesystem;
using orbits::Double3;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MapBinary : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("apo-e2e-map-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Store() const { return Path(prefs::PreferenceStore::kFileName); }

    // The stock orbiter on a clockwise circular orbit 120 km up, saved as the running flight.
    void SaveLowOrbit() {
        prefs::SetGlobal(prefs::PreferenceStore::Open(Store()));
        game::Ref::SaveJsonString(
            ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"),
            saving::SaveKey::ToLaunch);
        input::Input input;
        app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
        render::Camera camera;
        engine::Engine engine(std::make_unique<engine::VirtualClock>());
        engine.GetServices().Set(&input);
        engine.GetServices().Set(&options);
        engine.GetServices().Set(&camera);
        engine.Registry().Register("Game", [](engine::Scene& s) { game::PopulateFlightScene(s); });
        game::Ref::lastScene = game::SceneType::Build;
        ASSERT_TRUE(engine.LoadNow("Game"));
        engine.RunFrame();
        game::Controller* c = game::FindFlightController(engine);
        ASSERT_TRUE(c && c->HasMainVessel());
        const auto& earth = *c->loadedPlanet;
        const double r = earth.radius + 120000;
        const Double3 p{0, r, 0};
        c->State().velocityOffset = Double3::zero;
        c->World()->ReCenterOrigin(p);
        c->World()->PlaceBodyAt(c->MainFlight()->GetVessel(), p);
        c->MainFlight()->GetVessel().Body()->SetLinearVelocity(
            {float(std::sqrt(earth.mass / r)), 0});
        engine.RunFrame();
        // The map looked at once and closed: the view saved frames Earth and the orbit, and so
        // it is the view the map opens on after the resume.
        c->ToggleMap();
        c->ToggleMap();
        c->UpdatePersistantSave();
        engine.Unload();
        game::Ref::lastScene = game::SceneType::MainMenu;
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
    }
    std::optional<saving::GameSaving::GameSave> Saved() {
        auto store = prefs::PreferenceStore::Open(Store());
        if (!store) return std::nullopt;
        return saving::GameSaving::GameSave::LoadPersistant(*store);
    }
    ProcessResult Game(std::vector<std::string> args) {
        return RunProcess(APOAPSIS_BIN, args, {{{"SDL_VIDEODRIVER", "offscreen"}}, "", "", 120});
    }

    fs::path dir_;
};

TEST_F(MapBinary, TheMapOpensZoomsAndComesBackFromTheSave) {
    SaveLowOrbit();
    auto before = Saved();
    ASSERT_TRUE(before.has_value());
    ASSERT_FALSE(before->mapView);
    const double zoom = -before->mapPosition.z;
    ASSERT_GT(zoom, 0);

    std::ofstream(Path("open.txt")) << "3 key m down\n4 key m up\n"
                                       "10 wheel -20\n"  // out by three
                                       "30 key escape down\n31 key escape up\n";
    const auto r = Game({"--headless", "--data-dir", dir_.string(), "--scene", "Game", "--frames",
                         "34", "--script", Path("open.txt"), "--screenshot",
                         "2:" + Path("flight.png"), "--screenshot", "20:" + Path("map.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(Path("flight.png")));
    EXPECT_TRUE(fs::exists(Path("map.png")));
    EXPECT_NE(ReadText(Path("flight.png")), ReadText(Path("map.png")));

    auto after = Saved();
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->mapView);
    EXPECT_EQ(after->mapFollowingAdress, "Earth");
    EXPECT_NEAR(-after->mapPosition.z, zoom * 3, zoom * 1e-6);

    // Out to the whole system and back in, with a short drag at the far end (short enough to
    // count as a tap: it targets Earth): sixteen wheel steps of three times out pass the
    // limit, then seven of half each way in.
    std::ofstream script(Path("zoom.txt"));
    for (int i = 0; i < 16; ++i) script << 3 + i << " wheel -20\n";
    script << "21 down 0 360 640\n22 move 0 420 640\n23 move 0 480 640\n24 up 0 480 640\n";
    for (int i = 0; i < 7; ++i) script << 26 + i << " wheel 5\n";
    script << "40 key escape down\n41 key escape up\n";
    script.close();
    const auto zoomed =
        Game({"--headless", "--data-dir", dir_.string(), "--scene", "Game", "--frames", "44",
              "--script", Path("zoom.txt"), "--screenshot", "20:" + Path("system.png"),
              "--screenshot", "38:" + Path("back.png")});
    ASSERT_EQ(zoomed.exitCode, 0) << zoomed.err;
    auto out = Saved();
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->mapView);
    EXPECT_NEAR(-out->mapPosition.z, 2e7 / 128, 1e-3);
    EXPECT_EQ(out->mapFollowingAdress, "Sun");
    EXPECT_NE(zoomed.err.find("Earth set as target"), std::string::npos) << zoomed.err;

    // Started again the map is open at once, at the saved place.
    const auto again = Game({"--headless", "--data-dir", dir_.string(), "--scene", "Game",
                             "--frames", "3", "--screenshot", "2:" + Path("again.png")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Not the flight view: the map is drawn from the first frame.
    EXPECT_NE(ReadText(Path("again.png")), ReadText(Path("flight.png")));
    if (const char* keep = std::getenv("APOAPSIS_MAP_SHOTS"))
        for (const char* name : {"flight.png", "map.png", "again.png", "system.png", "back.png"})
            fs::copy_file(Path(name), fs::path(keep) / ("binary_" + std::string(name)),
                          fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace apo::e2e
