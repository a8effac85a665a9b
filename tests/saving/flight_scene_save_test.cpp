// The flight scene with its saves: leaving writes the persistent save, the scene entered from
// the menu resumes it where it was, a new launch goes into the saved world, and the automatic
// save comes 10 s after start and every 15 s after.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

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
#include "saving/game_saving.h"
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
    // Starts the flight scene as if entered from `from`; a frame is a quarter second.
    void Enter(SceneType from) {
        if (engine) engine->Unload();
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>(0.25));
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

}  // namespace
}  // namespace apo::saving
