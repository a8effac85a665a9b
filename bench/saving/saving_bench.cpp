// The automatic save of a busy flight (every 15 s, on the frame it falls on) and the load at
// scene start: one vessel of 200 parts and 20 vessels of 10 parts.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "design/build_save.h"
#include "flight/bench_content.h"
#include "flight/flight_world.h"
#include "game/ref.h"
#include "orbits/solar_system.h"
#include "parts/fleet.h"
#include "parts/flight_modules.h"
#include "parts/part_database.h"
#include "saving/game_saving.h"

namespace {

using apo::design::BuildSave;
using apo::saving::GameSaving;

using apo::bench::Columns;
using apo::bench::Content;

const Content& Stock() {
    static const Content content;
    return content;
}

std::unique_ptr<apo::parts::FlightWorld> BusyWorld() {
    auto world = std::make_unique<apo::parts::FlightWorld>(*Stock().system, *Stock().parts);
    std::string error;
    if (!world->Launch(Columns(10, 18, 0), &error)) throw std::runtime_error(error);
    for (int i = 0; i < 20; ++i)
        if (!world->Launch(Columns(1, 8, 0), &error)) throw std::runtime_error(error);
    return world;
}

GameSaving::Scene SceneOf(apo::parts::FlightWorld& world) {
    GameSaving::Scene s;
    s.world = &world;
    return s;
}

void BM_SaveToText(benchmark::State& state) {
    auto world = BusyWorld();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text =
            GameSaving::GetGameSaveData(SceneOf(*world), "bench").ToJsonString();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveToText)->Unit(benchmark::kMillisecond);

void BM_ParseText(benchmark::State& state) {
    auto world = BusyWorld();
    const std::string text = GameSaving::GetGameSaveData(SceneOf(*world), "bench").ToJsonString();
    for (auto _ : state) {
        auto save = GameSaving::GameSave::Parse(text);
        benchmark::DoNotOptimize(save);
    }
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state) {
    GameSaving::GameSave save;
    {
        auto world = BusyWorld();
        save = GameSaving::GetGameSaveData(SceneOf(*world), "bench");
    }
    auto world = std::make_unique<apo::parts::FlightWorld>(*Stock().system, *Stock().parts);
    for (auto _ : state) {
        const bool ok = GameSaving::LoadGame(SceneOf(*world), save);
        benchmark::DoNotOptimize(ok);
        world->GetFleet().CollectGarbage();
    }
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

// Loading a flight of n parts: a vessel of columns of 18 tanks (an engine under each, a probe on
// top, 20 parts a column) joined side by side, and for every 10 parts beyond the first 200 one
// more vessel of 10 parts standing beside it, as in the busy flight above. Each load goes into
// a fresh flight world, as at the flight scene's start (making the world is not timed). Growth
// should be linear in n.
std::unique_ptr<apo::parts::FlightWorld> WorldOfParts(int parts) {
    auto world = std::make_unique<apo::parts::FlightWorld>(*Stock().system, *Stock().parts);
    std::string error;
    const int main = std::min(parts, 200);
    if (!world->Launch(Columns(main / 20, 18, 0), &error)) throw std::runtime_error(error);
    for (int i = 0; i < (parts - main) / 10; ++i)
        if (!world->Launch(Columns(1, 8, 0), &error)) throw std::runtime_error(error);
    return world;
}

void BM_LoadGameParts(benchmark::State& state) {
    GameSaving::GameSave save;
    std::size_t parts = 0;
    {
        auto world = WorldOfParts(int(state.range(0)));
        for (const auto& p : world->GetFleet().AllParts()) parts += p ? 1 : 0;
        save = GameSaving::GetGameSaveData(SceneOf(*world), "bench");
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<apo::parts::FlightWorld>(*Stock().system, *Stock().parts);
        state.ResumeTiming();
        const bool ok = GameSaving::LoadGame(SceneOf(*world), save);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["parts"] = double(parts);
    state.counters["vessels"] = double(save.vessels.size());
}
BENCHMARK(BM_LoadGameParts)->Arg(100)->Arg(380)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
