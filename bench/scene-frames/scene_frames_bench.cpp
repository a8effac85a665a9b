// Whole drawn frames of the real scenes in the software renderer at 720x1280, as a headless run
// draws them: the main menu, the Build scene with the stock orbiter, and a flight with a 100-part
// vessel (engine, 98 tanks, pod) 20 km up and moving. Each runs four ways in the same binary and
// run: /0 the earlier renderer (every item drawn every frame, every shape through SDL's blended
// triangle rasteriser), /1 with the fast fills through SDL's render calls, /2 with opaque shapes
// written directly by our span filler (/1 and /2: the cost of a frame in which everything
// changed), /3 as the game runs (fast fills, direct writes and the kept picture of the unchanged
// items).
// A fourth scene flies 50 small craft (pod on a tank) side by side 20 km up, all in view, and
// a fifth the 100-part vessel turned 30 degrees (every shape through the triangle rasteriser).

#include <benchmark/benchmark.h>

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
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"
#include "scenes/build_scene/build_scene.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/register_scenes.h"

namespace {

using namespace apo;
using engine::Vec2;
using engine::Vec3;

std::string TowerDesign(int tanks) {
    json::Json parts = json::Json::array();
    auto part = [&](const char* name, double y) {
        parts.push_back({{"partName", name},
                         {"position", {{"x", 10}, {"y", y}}},
                         {"orientation", {{"x", 1}, {"y", 1}, {"z", 0}}}});
    };
    part("EngineLifter", 0);
    for (int i = 0; i < tanks; ++i) part("TankSmall", 1.5 + i);
    part("PodCapsule", 1.5 + tanks);
    return json::Dump(json::Json{{"saveName", "Tower"}, {"parts", parts}, {"rotation", 0}});
}

constexpr int kFleetColumns = 5, kFleetRows = 10;

// Craft of a pod on a small tank in a grid, a gap between each: one vessel per craft at launch.
std::string FleetDesign() {
    json::Json parts = json::Json::array();
    auto part = [&](const char* name, double x, double y) {
        parts.push_back({{"partName", name},
                         {"position", {{"x", x}, {"y", y}}},
                         {"orientation", {{"x", 1}, {"y", 1}, {"z", 0}}}});
    };
    auto craft = [&](int col, int row) {
        part("TankSmall", 10 + 3.0 * col, 3.0 * row);
        part("PodCapsule", 10 + 3.0 * col, 3.0 * row + 1);
    };
    // The middle craft first: it becomes the main vessel, which the camera follows.
    const int midCol = kFleetColumns / 2, midRow = kFleetRows / 2;
    craft(midCol, midRow);
    for (int row = 0; row < kFleetRows; ++row)
        for (int col = 0; col < kFleetColumns; ++col)
            if (col != midCol || row != midRow) craft(col, row);
    return json::Dump(json::Json{{"saveName", "Fleet"}, {"parts", parts}, {"rotation", 0}});
}

struct Game {
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    render::DrawList list;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<engine::Engine> engine;
    design::DesignToOpen designToOpen;

    Game(const std::string& scene, bool fastFills, bool directFills, bool reuseUnchanged,
         bool fleet = false, float turnedDeg = 0) {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        game::Ref::SaveJsonString(fleet ? FleetDesign() : TowerDesign(98),
                                  saving::SaveKey::ToLaunch);
        if (scene == "Build")
            designToOpen.path = std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json";
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        render::Renderer::Options ro;
        ro.reuseUnchanged = reuseUnchanged;
        ro.fastFills = fastFills;
        ro.directFills = directFills;
        renderer = render::Renderer::Offscreen(720, 1280, ro);
        auto& services = engine->GetServices();
        services.Set(&input);
        services.Set(&options);
        services.Set(&camera);
        services.Set(renderer.get());
        services.Set(&list);
        services.Set(&designToOpen);
        engine->GetHooks().frameStart = [this] {
            input.BeginFrame();
            list.Clear();
        };
        engine->GetHooks().render = [this] {
            if (engine::Scene* s = engine->CurrentScene()) render::DrawScene(*s, list);
            renderer->Draw(list, camera);
        };
        game::RegisterScenes(*engine);
        game::Ref::lastScene = game::SceneType::Build;
        engine->LoadNow(scene);
        engine->RunFrame();
        if (scene == "Game") {
            game::Controller* controller = game::FindFlightController(*engine);
            // In flight: 20 km up, moving sideways, gravity off so it stays there.
            controller->State().rules.noGravity = true;
            parts::FlightWorld& world = *controller->World();
            parts::Vessel& vessel = controller->MainFlight()->GetVessel();
            const double R = controller->loadedPlanet->radius;
            world.ReCenterOrigin({0, R + 20000, 0});
            if (!fleet) {
                world.PlaceBodyAt(vessel, {0, R + 20000, 0});
                if (turnedDeg != 0)
                    vessel.Body()->SetTransform(vessel.Body()->Position(), turnedDeg);
                vessel.Body()->SetLinearVelocity({60, 5});
            } else {
                // Every craft keeps its place in the grid beside the main one, all moving alike,
                // and the camera drawn back far enough to show the whole grid.
                controller->cameraDistanceGame = 35;
                const Vec2 mainAtLaunch = vessel.Body()->Position();
                for (const auto& craft : world.GetFleet().Vessels()) {
                    const Vec2 offset = craft->Body()->Position() - mainAtLaunch;
                    world.PlaceBodyAt(*craft, {offset.x, R + 20000 + offset.y, 0});
                    craft->Body()->SetLinearVelocity({60, 5});
                }
            }
        }
        for (int i = 0; i < 30; ++i) engine->RunFrame();
    }
    ~Game() { engine->Unload(); }
};

void Frames(benchmark::State& state, const char* scene, bool fleet = false, float turnedDeg = 0) {
    const int mode = static_cast<int>(state.range(0));
    Game game(scene, mode >= 1, mode >= 2, mode >= 3, fleet, turnedDeg);
    double drawn = 0, frames = 0;
    for (auto _ : state) {
        game.engine->RunFrame();
        drawn += double(game.renderer->ItemsDrawnLastFrame());
        ++frames;
    }
    state.counters["items"] = double(game.list.Size());
    if (fleet) {
        // How many craft the camera shows: each one's centre inside the output.
        game::Controller* controller = game::FindFlightController(*game.engine);
        double inView = 0, vessels = 0;
        for (const auto& craft : controller->World()->GetFleet().Vessels()) {
            const Vec2 at = craft->Body()->Position();
            const Vec3 screen = game.camera.WorldToScreen({at.x, at.y, 0});
            ++vessels;
            if (screen.z > 0 && screen.x >= 0 && screen.y >= 0 && screen.x <= 720 &&
                screen.y <= 1280)
                ++inView;
        }
        state.counters["vessels"] = vessels;
        state.counters["inView"] = inView;
    }
    state.counters["drawnPerFrame"] = frames > 0 ? drawn / frames : 0;
    const char* labels[] = {"earlier renderer", "fast fills", "fast fills, direct",
                            "fast fills, direct, kept picture"};
    state.SetLabel(labels[mode]);
}

void BM_MainMenuFrame(benchmark::State& state) {
    Frames(state, "MainMenu");
}
void BM_BuildFrame(benchmark::State& state) {
    Frames(state, "Build");
}
void BM_FlightFrame100Parts(benchmark::State& state) {
    Frames(state, "Game");
}
// The same vessel turned 30 degrees on the screen, as in a gravity turn: no upright shapes.
void BM_FlightFrame100PartsTurned(benchmark::State& state) {
    Frames(state, "Game", false, 30);
}
void BM_FlightFrame50Vessels(benchmark::State& state) {
    Frames(state, "Game", true);
}
BENCHMARK(BM_MainMenuFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightFrame100Parts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightFrame100PartsTurned)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightFrame50Vessels)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
