// One frame of the flight scene with a 100-part vessel in flight (engine, 98 tanks, pod): the
// game's own work without drawing, and the same frame drawn by the software renderer. And the
// same vessel burning on the pad, too heavy to lift off, seen from 150 m: sky, terrain, pad,
// flame and exhaust splash all on the screen.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "orbits/celestial_body_data.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/json/json.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"

namespace {

using namespace apo;

// Runs the real flight scene under a virtual clock and times its frames, with or without drawing.
// The tower design is stored as the craft to launch, Scene loads the game from it and warms it up
// into one of two states, and the benchmarks then drive the engine that Scene holds. A frame has
// to come before each Draw, because the frame's start hook empties the shared draw list. The
// counters are read after the timed loop and show which state was measured.
std::string TowerDesign(int tanks) {
    json::Json parts = json::Json::array();
    auto part = [&](const char* name, double y) {
        parts.push_back({{"partName", name},
                         {"position", {{"x", 10}, {"y", y}}},
                         {"orientation", {{"x", 1}, {"y", 1}, {"z", 0}}}});
    };
    part("EngineLifter", 0);
    for (int i = 0; i < tanks; ++i) part("TankSmall", 1.5 + i);
    // With 98 tanks at y 1.5 to 98.5 the pod lands at 99.5, and the total is 100 parts.
    part("PodCapsule", 1.5 + tanks);
    return json::Dump(json::Json{{"saveName", "Tower"}, {"parts", parts}, {"rotation", 0}});
}

// The engine's services hold plain pointers to the members declared above it, so keep engine below
// them: members are destroyed in reverse order, and the engine goes first.
struct Scene {
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    render::DrawList list;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<engine::Engine> engine;
    game::Controller* controller = nullptr;

    enum class Where { InFlight, BurningOnPad };

    explicit Scene(bool draw, Where where = Where::InFlight) {
        // Comes before anything is saved, so each Scene starts from a new store that lives in
        // memory.
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        game::Ref::SaveJsonString(TowerDesign(98), saving::SaveKey::ToLaunch);
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        auto& services = engine->GetServices();
        services.Set(&input);
        services.Set(&options);
        services.Set(&camera);
        // Without draw the renderer stays null, so a Scene built with false must not be drawn.
        if (draw) {
            renderer = render::Renderer::Offscreen(720, 1280, {});
            services.Set(renderer.get());
            services.Set(&list);
        }
        engine->GetHooks().frameStart = [this] {
            input.BeginFrame();
            list.Clear();
        };
        engine->Registry().Register("Game", [](engine::Scene& s) { game::PopulateFlightScene(s); });
        // Set before the load, so that the scene is entered from Build, the route that launches
        // the stored design.
        game::Ref::lastScene = game::SceneType::Build;
        engine->LoadNow("Game");
        engine->RunFrame();
        controller = game::FindFlightController(*engine);
        if (where == Where::BurningOnPad) {
            controller->SetThrottleLevel(1);
            controller->ToggleThrottle();
            controller->ActivateStage();
            controller->SetCameraDistance(150);
            for (int i = 0; i < 30; ++i) engine->RunFrame();
            return;
        }
        // In flight: 20 km up, moving sideways, gravity off so it stays there.
        controller->State().rules.noGravity = true;
        parts::FlightWorld& world = *controller->World();
        parts::Vessel& vessel = controller->MainFlight()->GetVessel();
        const double R = controller->loadedPlanet->radius;
        // The origin moves first, so the vessel is then placed right at it and its
        // single-precision physics coordinates stay small.
        world.ReCenterOrigin({0, R + 20000, 0});
        world.PlaceBodyAt(vessel, {0, R + 20000, 0});
        vessel.Body()->SetLinearVelocity({60, 5});
        for (int i = 0; i < 30; ++i) engine->RunFrame();
    }
    // Unloads while the input, camera and other lent members still exist, as the destructor body
    // runs before any member is destroyed.
    ~Scene() { engine->Unload(); }
};

void BM_FlightFrame100Parts(benchmark::State& state) {
    // Google Benchmark may call this function several times to settle on an iteration count; each
    // call builds and warms up a new Scene outside the timed loop.
    Scene scene(false);
    for (auto _ : state) scene.engine->RunFrame();
    parts::VesselFlight* main = scene.controller->MainFlight();
    state.counters["parts"] = double(main->GetVessel().partsManager.parts.size());
    // A 1 confirms that the vessel was still in the RealTime state when the loop ended.
    state.counters["realTime"] = main->state == parts::VesselFlight::State::RealTime ? 1 : 0;
    state.counters["height_km"] = scene.controller->State().mainVesselHeight / 1000;
}
BENCHMARK(BM_FlightFrame100Parts)->Unit(benchmark::kMillisecond);

void BM_FlightFrame100PartsDrawn(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) {
        scene.engine->RunFrame();
        scene.renderer->Draw(scene.list, scene.camera);
    }
    state.counters["items"] = double(scene.list.Size());
}
BENCHMARK(BM_FlightFrame100PartsDrawn)->Unit(benchmark::kMillisecond);

void BM_PadFrameBurningDrawn(benchmark::State& state) {
    Scene scene(true, Scene::Where::BurningOnPad);
    for (auto _ : state) {
        scene.engine->RunFrame();
        scene.renderer->Draw(scene.list, scene.camera);
    }
    state.counters["items"] = double(scene.list.Size());
    // Height and throttle check the premise: the engine is still on and the craft has not left the
    // pad.
    state.counters["height_m"] = scene.controller->State().mainVesselTerrainHeight;
    state.counters["throttle"] = scene.controller->view.throttleOn ? 1 : 0;
}
BENCHMARK(BM_PadFrameBurningDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
