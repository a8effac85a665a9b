// The flight scene with its saves: leaving writes the persistent save, the scene entered from
// the menu resumes it where it was, a new launch goes into the saved world, and the automatic
// save comes 10 s after start and every 15 s after.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "saving/game_quicksaves.h"
#include "saving/game_saving.h"
#include "saving/schema_checker.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "ui/msg_controller.h"

namespace apo::saving {
namespace {

using game::Ref;
using game::SceneType;
using orbits::Double3;
using GameSave = GameSaving::GameSave;

std::string Design() {
    std::ifstream in(std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FlightSceneSave : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(Design(), SaveKey::ToLaunch);
        game::MsgController::main = &messages;
    }
    // Starts the flight scene as if entered from `from`; a frame is a quarter second unless
    // told otherwise (frames of no time run the scene without moving anything).
    void Enter(SceneType from, double frameTime = 0.25) {
        if (engine) engine->Unload();
        engine =
            std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>(frameTime));
        engine->GetServices().Set(&input);
        engine->GetServices().Set(&options);
        engine->GetServices().Set(&camera);
        engine->GetHooks().frameStart = [this] { input.BeginFrame(); };
        engine->Registry().Register("Game", [](engine::Scene& s) { game::PopulateFlightScene(s); });
        Ref::lastScene = from;
        ASSERT_TRUE(engine->LoadNow("Game"));
        engine->RunFrame();
        controller = game::FindFlightController(*engine);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->World(), nullptr);
    }
    void TearDown() override {
        if (engine) engine->Unload();
        engine.reset();
        game::MsgController::main = nullptr;
        Ref::lastScene = SceneType::MainMenu;
    }
    std::optional<GameSave> Stored() { return GameSave::LoadPersistant(); }

    game::MsgController messages;
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    std::unique_ptr<engine::Engine> engine;
    game::Controller* controller = nullptr;
};

TEST_F(FlightSceneSave, LeavingSavesAndTheMenuResumesTheFlightWhereItWas) {
    Enter(SceneType::Build);
    ASSERT_TRUE(controller->HasMainVessel());
    controller->World()->globalTime = 1234;
    const Double3 p = controller->MainFlight()->GetGlobalPosition();
    controller->ExitGameScene();
    auto save = Stored();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->saveName, "Persistant Game Save");
    EXPECT_EQ(save->mainVesselId, 0);
    ASSERT_EQ(save->vessels.size(), 1u);

    Enter(SceneType::MainMenu);
    ASSERT_TRUE(controller->HasMainVessel());
    EXPECT_NEAR(controller->World()->globalTime, 1234, 1);
    EXPECT_EQ(controller->World()->GetFleet().Vessels().size(), 1u);
    EXPECT_LT((controller->MainFlight()->GetGlobalPosition() - p).magnitude2d(), 0.5);
}

TEST_F(FlightSceneSave, ANewLaunchReplacesTheRocketOnThePadAndKeepsTheOthers) {
    Enter(SceneType::Build);
    ASSERT_TRUE(controller->HasMainVessel());
    controller->BuildNew();
    auto save = Stored();
    ASSERT_TRUE(save);
    ASSERT_EQ(save->vessels.size(), 1u);
    // A second craft parked far along the ground.
    auto parked = save->vessels[0];
    parked.globalPosition = {20000, 315500, 0};
    parked.state = parts::VesselFlight::State::Stationary;
    save->vessels.push_back(parked);
    Ref::SaveJsonString(save->ToJsonString(), SaveKey::PersistantGameSave);

    Enter(SceneType::Build);
    const auto& vessels = controller->World()->GetFleet().Vessels();
    ASSERT_EQ(vessels.size(), 2u);
    EXPECT_EQ(controller->World()->FlightOf(vessels[0].get())->state,
              parts::VesselFlight::State::StationaryUnloaded);
    EXPECT_EQ(controller->State().mainVessel, vessels[1].get());
    EXPECT_EQ(controller->State().selectedVessel, nullptr);
}

TEST_F(FlightSceneSave, TheAutomaticSaveComesTenSecondsInAndEveryFifteenAfter) {
    Enter(SceneType::Build);
    // Frames of a quarter second of real time: note the frames on which the stored text changes.
    std::vector<int> writes;
    std::string last;
    for (int frame = 1; frame <= 120; ++frame) {
        engine->RunFrame();
        const std::string now = Ref::LoadJsonString(SaveKey::PersistantGameSave);
        if (now != last) writes.push_back(frame);
        last = now;
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NEAR(writes[0], 40, 3);
    EXPECT_NEAR(writes[1] - writes[0], 60, 3);
    auto save = GameSave::LoadPersistant();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->mainVesselId, 0);
}

// Saving a flight, loading it and saving again writes the same text byte for byte, through the
// real scene both ways the game loads a flight: resuming the running flight when the scene
// starts, and loading a named flight into the running scene. Frames of no time pass between the
// load and the save, so whatever differs was changed by loading. The written text matches the
// flight record's schema.
TEST_F(FlightSceneSave, SavingWhatWasLoadedWritesTheSameTextForCraftLandedFlyingAndInOrbit) {
    using State = parts::VesselFlight::State;
    struct Case {
        const char* what;
        // Puts the launched craft where the case wants it; the scene then runs `frames`.
        std::function<void(game::Controller&)> arrange;
        int frames;
        State state;
    };
    const Case cases[] = {
        {"landed on the pad", [](game::Controller&) {}, 20, State::RealTime},
        {"flying up and sideways at 3 km",
         [](game::Controller& c) {
             parts::Vessel* vessel = c.State().mainVessel;
             const Double3 pad = c.MainFlight()->GetGlobalPosition();
             const double up = 3000 / pad.magnitude2d();
             c.World()->PlaceBodyAt(*vessel, {pad.x * (1 + up), pad.y * (1 + up), 0});
             vessel->Body()->SetLinearVelocity({40, 150});
             vessel->Body()->SetAngularVelocityDeg(7);
         },
         2, State::RealTime},
        {"on rails in orbit",
         [](game::Controller& c) {
             parts::Vessel* vessel = c.State().mainVessel;
             const Double3 p{1000, 415000, 0};
             c.World()->ReCenterOrigin(p);
             c.World()->PlaceBodyAt(*vessel, p);
             vessel->Body()->SetLinearVelocity({-1650, 60});
             c.World()->globalTime = 5000;
             c.EnterTimeWarpMode();
             c.timewarpPhase = 3;
         },
         2, State::OnRails},
    };
    test::SchemaChecker schema(test::ReadJson(std::string(SCHEMA_DIR) + "/game_save.schema.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(Design(), SaveKey::ToLaunch);
        Enter(SceneType::Build);
        ASSERT_TRUE(controller->HasMainVessel());
        c.arrange(*controller);
        for (int i = 0; i < c.frames; ++i) engine->RunFrame();
        ASSERT_TRUE(controller->HasMainVessel());
        ASSERT_EQ(controller->MainFlight()->state, c.state);
        controller->UpdatePersistantSave();
        const std::string saved = Ref::LoadJsonString(SaveKey::PersistantGameSave);
        const auto faults = schema.Check(*json::Parse(saved));
        EXPECT_TRUE(faults.empty()) << test::Joined(faults);

        // Resumed at the scene's start, and saved again.
        Enter(SceneType::MainMenu, 0);
        ASSERT_TRUE(controller->HasMainVessel());
        controller->UpdatePersistantSave();
        const std::string resumed = Ref::LoadJsonString(SaveKey::PersistantGameSave);
        EXPECT_EQ(resumed, saved);

        // Named, loaded into the running scene, and named again.
        ASSERT_TRUE(controller->SaveQuicksave("again"));
        ASSERT_TRUE(controller->LoadQuicksave(0));
        engine->RunFrame();
        ASSERT_TRUE(controller->SaveQuicksave("again"));
        auto list = json::Parse(prefs::Global().GetString(kGameQuicksavesKey, ""));
        ASSERT_TRUE(list);
        ASSERT_EQ((*list)["quicksaves"].size(), 2u);
        EXPECT_EQ((*list)["quicksaves"][1].dump(), (*list)["quicksaves"][0].dump());
        // The named flight is the running one under its own name.
        auto named = GameSave::Parse((*list)["quicksaves"][0].dump());
        ASSERT_TRUE(named);
        named->saveName = std::string(GameSaving::kPersistantSaveName);
        EXPECT_EQ(named->ToJsonString(), saved);
    }
}

}  // namespace
}  // namespace apo::saving
