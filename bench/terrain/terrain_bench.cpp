// Terrain speed: one finest chunk with its collider, the worst frame of splits, and a planet
// switch with a full load, on the home body's real terrain.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "orbits/solar_system.h"
#include "platform/physics/world.h"
#include "terrain/chunk_set.h"
#include "terrain/planet_manager.h"
#include "terrain/terrain_catalogue.h"

namespace {

using apo::orbits::Double3;
using apo::terrain::ChunkSet;

struct Content {
    std::unique_ptr<apo::orbits::SolarSystem> system;
    std::unique_ptr<apo::terrain::TerrainCatalogue> terrains;
    const apo::orbits::CelestialBodyData* earth = nullptr;
    const apo::terrain::BodyTerrain* terrain = nullptr;
};

const Content& Load() {
    static const Content c = [] {
        Content c;
        std::string error;
        c.system = apo::orbits::SolarSystem::LoadFile(apo::orbits::SolarSystem::FilePath(), &error);
        c.terrains = apo::terrain::TerrainCatalogue::Load(*c.system);
        c.earth = c.system->Find("Earth");
        c.terrain = c.terrains->Find(c.earth);
        return c;
    }();
    return c;
}

Double3 OnGround(const Content& c, double deg, double above) {
    const double r = c.earth->radius + c.terrain->GetTerrainSampleAtAngle(deg) + above;
    return {std::cos(deg * M_PI / 180) * r, std::sin(deg * M_PI / 180) * r, 0};
}

// What a split into the finest level does for each half: the vertex row, the mesh and a
// static body with the ground chain.
void BM_FinestChunkWithCollider(benchmark::State& state) {
    const Content& c = Load();
    const auto& finest = c.terrain->Data().detailLevels.back();
    const int level = static_cast<int>(c.terrain->Data().detailLevels.size()) - 1;
    apo::physics::World world;
    double from = 1000;
    for (auto _ : state) {
        apo::terrain::Chunk chunk(*c.terrain, from, finest.chunckSize, level, false, true);
        apo::physics::Body* body = world.CreateBody(
            apo::physics::Body::Type::Static,
            {static_cast<float>(chunk.origin.x), static_cast<float>(chunk.origin.y)});
        benchmark::DoNotOptimize(
            body->AddCollider(apo::physics::Collider::Chain(chunk.ColliderPoints())));
        world.DestroyBody(body);
        // The engine files new shapes until its next step; the game steps every 0.02 s.
        state.PauseTiming();
        world.Step(0.02f);
        state.ResumeTiming();
        from += finest.chunckSize;
        if (from >= c.terrain->Length()) from = 0;
    }
    state.counters["points"] = static_cast<double>(finest.chunckSize * finest.LOD + 1);
}
BENCHMARK(BM_FinestChunkWithCollider)->Unit(benchmark::kMillisecond);

// The worst frame: a craft appears on the ground over the coarse ring, and every level from
// the base down to the finest splits in that one frame.
void BM_WorstFrameOfSplits(benchmark::State& state) {
    const Content& c = Load();
    apo::physics::World world;
    double angle = 17;
    for (auto _ : state) {
        ChunkSet set(&world);
        set.LoadBaseChuncks(*c.terrain, false);
        const ChunkSet::Craft craft{ChunkSet::Craft::State::RealTime, OnGround(c, angle, 2), {}};
        const auto start = std::chrono::steady_clock::now();
        set.UpdateChuncksLoading(std::span(&craft, 1), 0.02);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["colliders"] = static_cast<double>(set.colliderChuncks().size());
        world.Step(0.02f);
        angle += 23.7;
    }
}
BENCHMARK(BM_WorstFrameOfSplits)->UseManualTime()->Unit(benchmark::kMillisecond);

// The slowest frame of a steady flight along the ground at 500 m/s.
void BM_SlowestFrameSkimmingTheGround(benchmark::State& state) {
    const Content& c = Load();
    apo::physics::World world;
    for (auto _ : state) {
        ChunkSet set(&world);
        set.LoadBaseChuncks(*c.terrain, false);
        double worst = 0, angle = 40;
        const double dt = 1.0 / 60, step = 500 * dt / c.earth->radius * 180 / M_PI;
        for (int f = 0; f < 6000; ++f) {
            const ChunkSet::Craft craft{
                ChunkSet::Craft::State::RealTime, OnGround(c, angle, 50), {500, 0, 0}};
            const auto start = std::chrono::steady_clock::now();
            set.UpdateChuncksLoading(std::span(&craft, 1), dt);
            const auto end = std::chrono::steady_clock::now();
            if (f > 0) worst = std::max(worst, std::chrono::duration<double>(end - start).count());
            angle += step;
        }
        state.SetIterationTime(worst);
    }
}
BENCHMARK(BM_SlowestFrameSkimmingTheGround)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A craft flying low, out and back over the same 40 km of ground, so that chunks merge behind it
// and split again on the way back: the chunk work of one round trip (80 s of frames) with the
// rows kept (1) and with every row computed from the noise (0), the earlier behaviour.
void BM_FrameFlyingBackAndForth(benchmark::State& state) {
    const Content& c = Load();
    apo::terrain::BodyTerrain terrain(*c.terrain);
    terrain.Rows().SetBudget(0);
    if (state.range(0)) terrain.Rows().SetBudget(apo::terrain::RowCache::kDefaultBudgetPoints);
    apo::physics::World world;
    ChunkSet set(&world);
    set.LoadBaseChuncks(terrain, false);
    const double R = c.earth->radius, span = 40000 / R * 180 / M_PI, dt = 1.0 / 60;
    const double step = 1000 * dt / R * 180 / M_PI;  // 1 km/s
    double angle = 60, direction = 1;
    // The chunk work of a frame (splits, merges, their rows, meshes and colliders) is timed; the
    // physics step that files the new colliders, as every game frame has, is not.
    auto frame = [&] {
        const double a = angle * M_PI / 180, r = R + terrain.GetTerrainSampleAtAngle(angle) + 200;
        const ChunkSet::Craft craft{
            ChunkSet::Craft::State::RealTime, {std::cos(a) * r, std::sin(a) * r, 0}, {0, 0, 0}};
        set.AddDistanceMoved(1000 * dt);
        const auto start = std::chrono::steady_clock::now();
        set.UpdateChuncksLoading(std::span(&craft, 1), dt);
        const auto end = std::chrono::steady_clock::now();
        world.Step(0.02f);
        angle += direction * step;
        if (angle > 60 + span || angle < 60) direction = -direction;
        return std::chrono::duration<double>(end - start).count();
    };
    // One round trip first, so the measured ones fly over ground seen before.
    const int frames = int(2 * span / step) + 2;
    for (int f = 0; f < frames; ++f) frame();
    const auto misses = terrain.Rows().Misses(), hits = terrain.Rows().Hits();
    for (auto _ : state) {
        double busy = 0;
        for (int f = 0; f < frames; ++f) busy += frame();
        state.SetIterationTime(busy);
    }
    const double trips = double(state.iterations());
    state.counters["frames"] = frames;
    state.counters["rowsBuiltPerTrip"] = double(terrain.Rows().Misses() - misses) / trips;
    state.counters["rowsKeptPerTrip"] = double(terrain.Rows().Hits() - hits) / trips;
}
BENCHMARK(BM_FrameFlyingBackAndForth)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class Scene : public apo::terrain::PlanetHost {
  public:
    apo::terrain::PlanetManager* manager = nullptr;
    std::vector<ChunkSet::Craft> crafts;
    Double3 offset;
    std::vector<ChunkSet::Craft> Crafts() const override { return crafts; }
    void UnloadCraft(std::size_t) override {}
    Double3 PositionOffset() const override { return offset; }
    void SetPositionOffset(const Double3& o) override { offset = o; }
    void OffsetScenePosition(apo::engine::Vec2 change) override {
        manager->UpdatePositionOffset(offset + Double3(change.x, change.y, 0));
    }
    float CameraDistance() const override { return 50; }
    double FrameTime() const override { return 0.02; }
    double GlobalTime() const override { return 0; }
    void ShowMsg(const std::string&) override {}
};

// Loading a save or switching crafts: the ring, a full refinement around a landed craft and
// the atmosphere, with colliders in the physics world.
void BM_SwitchLocationFullLoad(benchmark::State& state) {
    const Content& c = Load();
    apo::physics::World world;
    Scene scene;
    apo::terrain::PlanetManager manager(*c.system, *c.terrains, scene, &world);
    scene.manager = &manager;
    manager.Start();
    double angle = 5;
    for (auto _ : state) {
        const Double3 focus = OnGround(c, angle, 1);
        scene.crafts = {{ChunkSet::Craft::State::Stationary, focus, {}}};
        manager.SwitchLocation(c.earth, focus, false, true, 0);
        state.PauseTiming();
        world.Step(0.02f);
        state.ResumeTiming();
        angle += 31.3;
    }
    state.counters["colliders"] = static_cast<double>(manager.chunks().colliderChuncks().size());
}
BENCHMARK(BM_SwitchLocationFullLoad)->Unit(benchmark::kMillisecond);

}  // namespace
