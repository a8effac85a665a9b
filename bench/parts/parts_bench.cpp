// Assembly, regroup and crash costs for a 200-part craft.
// Targets: CreateBuildParts 20 ms, one regroup 0.5 ms, a crash breaking every part 16 ms.

#include <benchmark/benchmark.h>

#include <memory>

#include "design/build_save.h"
#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/flight_state.h"
#include "parts/part_database.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace {

using namespace apo;

// Builds unit-square parts in code, lays them out in grids and times what the fleet does with
// them. Block makes a definition, Database holds an unbreakable "tank" and a breakable "leg", and
// Grid refers to them by those names, so the names must agree. The assembly and crash benchmarks
// make a new world and fleet for each pass with the clock paused, while the regroup one keeps a
// single vessel throughout. A fleet works on a world it is given by reference, so it is always
// torn down first.
std::unique_ptr<design::PartData> Block(const char* name, bool breakable) {
    auto d = std::make_unique<design::PartData>();
    d->name = name;
    d->areas.push_back({{1, 1}, {0, 0}, false});
    design::PartData::AttachmentSurface bottom({1, 0}, {0, 0}), top({1, 0}, {0, 1}),
        left({0, 1}, {0, 0}), right({0, 1}, {1, 0});
    // The loop goes through pointers so that fuelFlow is set on the surface itself before the copy
    // is pushed. Each surface runs along one full edge of the unit square, which lets a neighbour
    // join on every side.
    for (auto* s : {&bottom, &top, &left, &right}) {
        s->fuelFlow = true;
        d->attachmentSurfaces.push_back(*s);
    }
    auto t = std::make_shared<design::PartData::Template>();
    t->mass = 1;
    t->centerOfMass = {0.5f, 0.5f, 0};
    design::PartData::Collider c;
    c.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    c.breakVelocity = breakable ? 5 : 0;
    t->colliders.push_back(c);
    json::Json tank = {{"type", "ResourceModule"}, {"resourceType", "Fuel"}, {"resourceSpace", 2}};
    t->modules.push_back({"ResourceModule", tank});
    t->modules.push_back({"FlowModule", {{"type", "FlowModule"}, {"flowPerSecond", 0.1}}});
    d->partTemplate = t;
    return d;
}

std::unique_ptr<parts::PartDatabase> Database() {
    std::vector<std::unique_ptr<design::PartData>> defs;
    defs.push_back(Block("tank", false));
    defs.push_back(Block("leg", true));
    return std::make_unique<parts::PartDatabase>(std::move(defs));
}

// columns x rows of blocks, every neighbour joined.
design::BuildSave Grid(const char* name, int columns, int rows) {
    // Blocks are one unit wide and stand one unit apart, so edges coincide: the right edge of the
    // block at (3, 4) is x = 4, the left edge of the one at (4, 4).
    design::BuildSave save;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            save.parts.emplace_back(name, engine::Vec2{float(x), float(y)}, design::Orientation{});
    return save;
}

// World and fleet sit behind pointers so that their teardown can be forced by reset() while the
// clock is paused. As plain locals they would be destroyed at the end of the pass, after timing
// has resumed.
void BM_CreateBuildParts200(benchmark::State& state) {
    log::SetMinimumLevel(log::Level::Warning);
    auto db = Database();
    const design::BuildSave design = Grid("tank", 10, 20);
    for (auto _ : state) {
        state.PauseTiming();
        parts::FlightState flight;
        auto world = std::make_unique<physics::World>();
        auto fleet = std::make_unique<parts::Fleet>(*world, flight);
        state.ResumeTiming();
        auto made = parts::CreateRocket::CreateBuildParts({0, 0, 0}, design, *db, *fleet);
        benchmark::DoNotOptimize(made.data());
        state.PauseTiming();
        fleet.reset();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateBuildParts200)->Unit(benchmark::kMillisecond);

// Assembly and the first regroup into one vessel, as the launch does.
void BM_Launch200(benchmark::State& state) {
    // Set in each benchmark, since a filter may run any one of them alone; it keeps messages below
    // Warning out of the measured time.
    log::SetMinimumLevel(log::Level::Warning);
    auto db = Database();
    const design::BuildSave design = Grid("tank", 10, 20);
    for (auto _ : state) {
        state.PauseTiming();
        parts::FlightState flight;
        auto world = std::make_unique<physics::World>();
        auto fleet = std::make_unique<parts::Fleet>(*world, flight);
        state.ResumeTiming();
        auto vessels = parts::LaunchDesign(design, *db, *fleet);
        benchmark::DoNotOptimize(vessels.data());
        state.PauseTiming();
        fleet.reset();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Launch200)->Unit(benchmark::kMillisecond);

// Measures regrouping of a craft whose parts have not changed between passes. The launch is done
// once, before the loop, and the locals are declared so that the fleet is destroyed before the
// world and the flight state.
void BM_Regroup200(benchmark::State& state) {
    log::SetMinimumLevel(log::Level::Warning);
    auto db = Database();
    parts::FlightState flight;
    physics::World world;
    parts::Fleet fleet(world, flight);
    auto vessels = parts::LaunchDesign(Grid("tank", 10, 20), *db, fleet);
    parts::Vessel* v = vessels.front();
    for (auto _ : state) v->partsManager.UpdatePartsGruping(false, v);
    // Shows whether the grid really became one vessel: 10 x 20 blocks should read 200 here, and a
    // lower number means that joints were not found.
    state.counters["parts"] = double(v->partsManager.parts.size());
}
BENCHMARK(BM_Regroup200)->Unit(benchmark::kMicrosecond);

void BM_CrashBreakingEveryPart200(benchmark::State& state) {
    log::SetMinimumLevel(log::Level::Warning);
    auto db = Database();
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        parts::FlightState flight;
        auto world = std::make_unique<physics::World>();
        physics::Body* ground = world->CreateBody(physics::Body::Type::Static);
        // Centred at y = -5 and 10 high, the slab has its top at y = 0, where the row of parts is
        // placed.
        ground->AddCollider(physics::Collider::Box({0, -5}, {1000, 10}));
        auto fleet = std::make_unique<parts::Fleet>(*world, flight);
        // One row of 200, not the 10 x 20 grid, because there only the lowest 10 parts would meet
        // the ground.
        auto vessels = parts::LaunchDesign(Grid("leg", 200, 1), *db, *fleet);
        // Already touching, so every part's contact begins in the first collision pass.
        vessels.front()->Body()->SetTransform({-100, -0.02f}, 0);
        // 30 downwards against a breakVelocity of 5 leaves a wide margin for breaking.
        vessels.front()->Body()->SetLinearVelocity({0, -30});
        state.ResumeTiming();
        world->Step(0.02f);
        state.PauseTiming();
        // Has to be read before the fleet is reset. The sum runs over all passes and the counter
        // below divides it by their number: 10 passes leaving 2 vessels each add up to 20 and
        // report 2.
        left += fleet->Vessels().size();
        fleet.reset();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["vesselsLeft"] =
        benchmark::Counter(double(left), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrashBreakingEveryPart200)->Unit(benchmark::kMillisecond);

}  // namespace
