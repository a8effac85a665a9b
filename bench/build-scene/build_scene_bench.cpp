// The per-frame work of the Build scene against a frame of 16.7 ms: drawing a design, the
// correction of held parts, and the touch pass with five fingers dragging.
#include <benchmark/benchmark.h>

#include <memory>

#include "design/part_catalogue.h"
#include "platform/render/draw_list.h"
#include "scenes/build_scene/build.h"
#include "scenes/build_scene/build_scene_draw.h"
#include "scenes/build_scene/build_scene_view.h"
#include "scenes/build_scene/design_preview.h"
#include "ui/input_controller.h"

namespace apo::design {
namespace {

// A Build scene with the given number of small tanks, ready to be drawn or touched. The catalogue
// is declared first so that it is destroyed last, since the build and its parts are made from it.
// Build and router hold pointers to each other, so a Fixture has to stay where it was constructed.
struct Fixture {
    explicit Fixture(int parts) {
        std::string error;
        catalogue = PartCatalogue::LoadContent("", &error);
        build = std::make_unique<Build>(*catalogue);
        build->pickGrid.pickList = PickPartGrid::DefaultLists(*catalogue);
        build->pickGrid.MakeTabButtons();
        build->pickGrid.LoadIcons();
        // Fourteen tanks fill a row before the next begins: part 13 is at (27, 0) and part 14 at
        // (1, 1). 200 parts reach row 14.
        const PartData* tank = catalogue->Find("TankSmall");
        // Columns of small tanks, two units apart, filling the area from the bottom.
        for (int i = 0; i < parts; ++i)
            build->buildGrid.PlacePart(
                std::make_unique<PlacedPart>(nullptr, Vec2{1.0f + 2 * (i % 14), float(i / 14)},
                                             Orientation{}, tank),
                true);
        build->MoveCamera({0, 0, 0});
        router.thisScene = game::SceneType::Build;
        router.build = build.get();
        router.camera = &build->camera;
        router.uIColliders = {{"Build", BuildSceneView::Controls(*build)}};
        build->touch = &router;
    }
    std::unique_ptr<PartCatalogue> catalogue;
    std::unique_ptr<Build> build;
    game::InputController router;
};

void BM_DrawScene(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    render::DrawList list;
    for (auto _ : state) {
        // Without this the list would grow with each iteration and the later ones would not
        // measure the same work.
        list.Clear();
        DrawBuildScene(list, *f.build, f.router, 0);
        benchmark::DoNotOptimize(list.Size());
    }
    // Read after the timed loop, when the list still holds the last drawing.
    state.counters["items"] = static_cast<double>(list.Size());
}
// The run with 0 parts shows what the scene costs before any design is in it.
BENCHMARK(BM_DrawScene)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_Correction(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    f.build->holdingParts[0] =
        HoldingPart({0, 0}, std::make_unique<PlacedPart>(nullptr, Vec2{}, Orientation{},
                                                         f.catalogue->Find("TankMedium")));
    // Moves the held part along y = 7.3 from x = 3.1 to just past 20 in steps of 0.37, then starts
    // over, so the result does not hang on a single position. With 200 parts this line runs
    // through the middle of the rows.
    float x = 3.1f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.build->GetAutoCorrect({x, 7.3f}, 0));
        x = x > 20 ? 3.1f : x + 0.37f;
    }
}
BENCHMARK(BM_Correction)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

// Five fingers each drag a held part across a grid of parts: one touch pass per iteration.
void BM_FiveFingerTouchPass(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    std::vector<input::Touch> touches(5);
    for (int i = 0; i < 5; ++i) {
        // The same index i ties together the held part, its icon, the router's touch record and
        // the finger id.
        f.build->holdingParts[i] =
            HoldingPart({0, 0}, std::make_unique<PlacedPart>(nullptr, Vec2{}, Orientation{},
                                                             f.catalogue->Find("TankMedium")));
        f.build->LoadHoldingIcon(i, {5, 5});
        // Set by hand because the touches are sent as Moved from the start, with no Began before
        // them.
        f.router.touchesInfo[i].touchState = game::Touch::TouchState::OnEmpty;
        touches[i].fingerId = i;
        touches[i].phase = input::Touch::Phase::Moved;
        touches[i].position = {200.0f + 80 * i, 500};
    }
    double now = 0;
    float dx = 3;
    for (auto _ : state) {
        for (auto& t : touches) t.position.x += dx;
        // Turns all fingers around once the first one leaves 150 to 400. Starting at 200 it
        // reaches 401, flips, and is back inside at 398 on the next step, so it does not flip
        // twice.
        dx = touches[0].position.x > 400 || touches[0].position.x < 150 ? -dx : dx;
        f.router.ProcessFrame(touches, now, 0);
        // The router is told that 1/60 s has passed per pass, however fast the loop really runs.
        now += 1.0 / 60;
    }
}
BENCHMARK(BM_FiveFingerTouchPass)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_PreviewCompose(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    // The design text is made once, outside the timed loop; Compose is handed that text anew in
    // each iteration.
    const std::string design = f.build->GetBuildJson("bench");
    render::DrawList list;
    render::Camera camera;
    for (auto _ : state) {
        list.Clear();
        benchmark::DoNotOptimize(
            DesignPreview::Compose(design, *f.catalogue, list, camera, nullptr));
    }
}
BENCHMARK(BM_PreviewCompose)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace apo::design
