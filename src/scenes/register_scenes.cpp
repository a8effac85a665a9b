#include "scenes/register_scenes.h"

#include "game/ref.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/log/log.h"
#include "scenes/build_scene/build_scene.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_sounds.h"
#include "scenes/main_menu.h"
#include "scenes/sharing_start.h"
#include "ui/ad_hooks.h"
#include "ui/feedback_view.h"
#include "ui/interface_sound.h"
#include "ui/soundtrack.h"
#include "ui/touch_keyboard.h"

namespace apo::game {
namespace {

// Every scene has one message line and one dialog; the scene's own objects come after them.
FeedbackView* AddFeedback(engine::Scene& scene) {
    return scene.CreateNode("Feedback")->AddComponent<FeedbackView>();
}

void StartScene(engine::Scene& scene, SceneType type) {
    scene.CreateNode("Sharing Tracker")->AddComponent<SharingTick>();
    FeedbackView* feedback = AddFeedback(scene);
    // Sound, music and the advertising requests come before the scene's own objects, so the
    // scene finds them when it starts.
    engine::Node* audio = scene.CreateNode("Scene Audio");
    audio->AddComponent<InterfaceSound>();
    audio->AddComponent<Soundtrack>();
    audio->AddComponent<AdHooks>(type);
    if (type != SceneType::MainMenu) scene.CreateNode("Keyboard")->AddComponent<TouchKeyboard>();
    Ref::SceneObjects objects;
    objects.warning = &feedback->dialog;
    objects.currentScene = type;
    Ref::SceneStart(objects);
    log::Info("scene ", SceneName(type), " started (last scene ", SceneName(Ref::lastScene), ")");
}

}  // namespace

void RegisterScenes(engine::Engine& engine) {
    InstallSharing(engine);
    Ref::sceneLoader = [&engine](std::string_view name) { engine.RequestLoad(name); };
    engine.GetHooks().sceneUnloading = [](engine::Scene&) { Ref::ClearSceneObjects(); };
    auto& registry = engine.Registry();
    registry.Register("MainMenu", [](engine::Scene& scene) {
        StartScene(scene, SceneType::MainMenu);
        scene.CreateNode("MainMenu")->AddComponent<MainMenu>();
    });
    registry.Register("Build", [](engine::Scene& scene) {
        StartScene(scene, SceneType::Build);
        design::PopulateBuildScene(scene);
    });
    registry.Register("Game", [](engine::Scene& scene) {
        StartScene(scene, SceneType::Game);
        Controller* controller = PopulateFlightScene(scene);
        // In flight the music plays above the atmosphere or away from the launch body.
        if (Soundtrack::main)
            Soundtrack::main->wanted = [controller] {
                return flight::FlightMusicWanted(*controller);
            };
    });
}

}  // namespace apo::game
