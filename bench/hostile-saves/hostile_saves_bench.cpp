// Frames of the flight scene resumed from saves a player's store may hold, drawn by the software
// renderer at 720x1280: a vessel saved at the planet's centre, 200 and 1,500 copies of one
// vessel saved on one spot, and the camera zoomed far out under time warp. Each must stay within
// a 50 ms frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "flight/flight_world.h"
#include "game/ref.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "saving/game_saving.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"

namespace {

using namespace apo;

// Launches a small vessel, bends the save the game makes of it into one of four extreme shapes,
// and times the flight scene resumed from the result. The scene is loaded twice on one engine:
// first from Build, to get a genuine vessel record, then from MainMenu, to resume the edited JSON
// placed in the preference store. Each timed iteration is one engine frame followed by one draw of
// the list that frame left behind. The slowest iteration is reported as well as the usual average.
std::string Hopper() {
    json::Json parts = json::Json::array();
    auto part = [&](const char* name, double y) {
        parts.push_back({{"partName", name},
                         {"position", {{"x", 10}, {"y", y}}},
                         {"orientation", {{"x", 1}, {"y", 1}, {"z", 0}}}});
    };
    part("EngineLifter", 0);
    for (int i = 0; i < 4; ++i) part("TankSmall", 1.5 + i);
    // The four tanks sit at y 1.5 to 4.5, so this height is tied to the tank count and has to
    // change with it.
    part("PodCapsule", 5.5);
    return json::Dump(json::Json{{"saveName", "Hopper"}, {"parts", parts}, {"rotation", 0}});
}

// Each value needs its own branch in Scene's switch; one without a branch would resume the single
// vessel unchanged.
enum class Case { AtCentre, Stacked200, Stacked1500, FarZoomWarp };

struct Scene {
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    render::DrawList list;
    std::unique_ptr<render::Renderer> renderer = render::Renderer::Offscreen(720, 1280, {});
    std::unique_ptr<engine::Engine> engine;
    game::Controller* controller = nullptr;

    // Enters the flight scene as if coming from `last` and looks the controller up again, since
    // the pointer from an earlier load belongs to the scene that was unloaded.
    void Load(game::SceneType last) {
        game::Ref::lastScene = last;
        engine->LoadNow("Game");
        engine->RunFrame();
        controller = game::FindFlightController(*engine);
    }

    explicit Scene(Case c) {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        game::Ref::SaveJsonString(Hopper(), saving::SaveKey::ToLaunch);
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        auto& services = engine->GetServices();
        services.Set(&input);
        services.Set(&options);
        services.Set(&camera);
        services.Set(renderer.get());
        services.Set(&list);
        engine->GetHooks().frameStart = [this] {
            input.BeginFrame();
            list.Clear();
        };
        engine->Registry().Register("Game", [](engine::Scene& s) { game::PopulateFlightScene(s); });
        // Launch once to have a vessel record, then shape the save and resume it.
        Load(game::SceneType::Build);
        saving::GameSaving::Scene scene;
        scene.world = controller->World();
        // Going through text gives a generic JSON tree, whose fields can be overwritten with
        // values the game itself might not save.
        json::Json save =
            json::Json::parse(saving::GameSaving::GetGameSaveData(scene, "hostile").ToJsonString());
        // Copied out before the array is emptied below; the copy is then edited and put back one
        // or more times.
        json::Json vessel = save["vessels"][0];
        const double R = controller->loadedPlanet->radius;
        save["vessels"] = json::Json::array();
        int copies = 1;
        switch (c) {
            case Case::AtCentre:
                // At the centre the vector from planet to vessel has zero length, so it gives no
                // direction for up.
                vessel["globalPosition"] = {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}};
                break;
            case Case::Stacked200:
                copies = 200;
                break;
            case Case::Stacked1500:
                copies = 1500;
                break;
            case Case::FarZoomWarp:
                // The position lies along y and the velocity along x, at right angles, so the
                // vessel starts with no vertical speed.
                vessel["globalPosition"] = {{"x", 0.0}, {"y", R + 300000}, {"z", 0.0}};
                vessel["globalVelocity"] = {{"x", 7700.0}, {"y", 0.0}, {"z", 0.0}};
                vessel["state"] = 1;
                save["timeWarpPhase"] = 6;
                save["camDistance"] = 2.5e10;
                break;
        }
        // The copies are identical, so every vessel overlaps every other: 200 of them make 200 *
        // 199 / 2 = 19,900 pairs, and 1,500 make 1,124,250.
        for (int i = 0; i < copies; ++i) save["vessels"].push_back(vessel);
        save["mainVesselId"] = 0;
        prefs::Global().SetString("PersistantGameSave", json::Dump(save));
        // The edited save is already stored by now, and controller must not be used again until
        // the next Load has replaced it.
        engine->Unload();
        Load(game::SceneType::MainMenu);
        // Also set directly, so the zoom is this far whatever distance the load took from the
        // save.
        if (c == Case::FarZoomWarp) controller->cameraDistanceGame = 2.5e10f;
    }
    ~Scene() { engine->Unload(); }
};

void BM_HostileSave(benchmark::State& state, Case c) {
    Scene scene(c);
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.engine->RunFrame();
        scene.renderer->Draw(scene.list, scene.camera);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        // The average would hide a single slow frame: 119 frames of 10 ms and one of 170 ms
        // average about 11.3 ms, while this keeps the 170.
        worst = std::max(worst, ms);
    }
    state.counters["worst_ms"] = worst;
    // Counted after the run, so it shows how many of the saved copies are in the fleet at the end.
    state.counters["vessels"] = double(scene.controller->World()->GetFleet().Vessels().size());
    state.counters["items"] = double(scene.list.Size());
}
// A fixed iteration count keeps the worst frame comparable between runs, as it is always picked
// from the same number of frames, and spares the costly setup from being repeated in search of a
// count.
BENCHMARK_CAPTURE(BM_HostileSave, AtCentre, Case::AtCentre)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);
BENCHMARK_CAPTURE(BM_HostileSave, Stacked200, Case::Stacked200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);
BENCHMARK_CAPTURE(BM_HostileSave, Stacked1500, Case::Stacked1500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);
BENCHMARK_CAPTURE(BM_HostileSave, FarZoomWarp, Case::FarZoomWarp)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace
