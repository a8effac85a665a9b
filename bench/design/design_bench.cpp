// Build grid and design costs at the sizes a player reaches: loading, checking and editing
// designs of up to 1000 parts, and loading the catalogue.

#include <benchmark/benchmark.h>

#include "design/build_save.h"
#include "design/design_check.h"
#include "design/part_catalogue.h"
#include "design/part_grid.h"

namespace {

using namespace apo::design;

const PartCatalogue& Catalogue() {
    static auto catalogue = [] {
        std::string error;
        auto c = PartCatalogue::LoadContent("", &error);
        if (!c) throw std::runtime_error(error);
        return c;
    }();
    return *catalogue;
}

// n medium tanks in columns of 20, touching above, below and beside each other.
BuildSave TankWall(int n) {
    BuildSave save;
    save.saveName = "wall";
    for (int i = 0; i < n; ++i)
        save.parts.push_back({"TankMedium", {float(1 + 2 * (i / 20)), float(2 * (i % 20))}, {}});
    return save;
}

void BM_LoadBuild(benchmark::State& state) {
    const BuildSave save = TankWall(int(state.range(0)));
    PartGrid grid({200, 60});
    for (auto _ : state) {
        grid.LoadBuild(BuildSave::PlacedPartSave::FromSave(save.parts, Catalogue()), {});
        benchmark::DoNotOptimize(grid.parts.data());
    }
}
BENCHMARK(BM_LoadBuild)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ParseDesign(benchmark::State& state) {
    const std::string text = TankWall(int(state.range(0))).ToJsonText();
    for (auto _ : state) benchmark::DoNotOptimize(BuildSave::Parse(text, nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseDesign)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DesignCheck(benchmark::State& state) {
    const std::string text = TankWall(int(state.range(0))).ToJsonText();
    for (auto _ : state) benchmark::DoNotOptimize(CheckDesignText(text, Catalogue(), nullptr));
}
BENCHMARK(BM_DesignCheck)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// One drop (with its undo snapshot) onto a grid that already holds n parts.
void BM_PlacePart(benchmark::State& state) {
    PartGrid grid({200, 60});
    grid.LoadBuild(
        BuildSave::PlacedPartSave::FromSave(TankWall(int(state.range(0))).parts, Catalogue()), {});
    const PartData* tank = Catalogue().Find("TankMedium");
    for (auto _ : state) {
        grid.PlacePart(std::make_unique<PlacedPart>(nullptr, Vec2{150, 0}, Orientation{}, tank),
                       true);
        state.PauseTiming();
        grid.RemovePart(grid.parts.back().get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlacePart)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LoadCatalogue(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PartCatalogue::LoadContent("", nullptr));
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace
