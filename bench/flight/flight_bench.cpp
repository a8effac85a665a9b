// One physics step of the flight world with engines burning and drag on, climbing through the
// low air: a 200-part vessel (ten columns of an engine under tanks, joined side by side) and 20
// vessels of 10 parts.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "design/build_save.h"
#include "flight/bench_content.h"
#include "flight/flight_pilot.h"
#include "flight/flight_world.h"
#include "orbits/solar_system.h"
#include "parts/fleet.h"
#include "parts/flight_modules.h"
#include "parts/part_database.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace {

using apo::design::BuildSave;

using apo::bench::Columns;
using apo::bench::Content;

void RunFlight(benchmark::State& state, const BuildSave& design, std::size_t expectVessels) {
    static Content content;
    apo::parts::FlightWorld world(*content.system, *content.parts);
    // Fuel and gravity stay out of it, so every step does the same work in the air.
    world.State().rules.infiniteFuel = true;
    world.State().rules.noGravity = true;
    world.State().rules.noDrag = false;
    std::string error;
    if (!world.Launch(design, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (world.GetFleet().Vessels().size() != expectVessels) {
        state.SkipWithError("unexpected vessel count");
        return;
    }
    // Climbing at 50 m/s through the low air, put back every 100 steps so each step does the
    // same work.
    const double R = world.LoadedPlanet()->radius;
    auto reset = [&] {
        world.ReCenterOrigin({0, R + 3000, 0});
        world.State().velocityOffset = {};
        float x = 0;
        for (const auto& v : world.GetFleet().Vessels()) {
            world.PlaceBodyAt(*v, {x, R + 3000, 0});
            v->Body()->SetLinearVelocity({0, 50});
            v->Body()->SetAngularVelocityDeg(0);
            x += 30;
        }
    };
    for (const auto& v : world.GetFleet().Vessels()) {
        world.State().mainVessel = v.get();
        apo::parts::FlightPilot(world, {1, {}, {}}).Start();
    }
    reset();
    for (int i = 0; i < 20; ++i) world.Step();
    int n = 0;
    for (auto _ : state) {
        world.Step();
        if (++n % 100 == 0) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
    state.counters["parts"] = double(design.parts.size());
}

void BM_Step200PartVessel(benchmark::State& state) {
    RunFlight(state, Columns(10, 18, 0), 1);
}
void BM_Step20VesselsOf10Parts(benchmark::State& state) {
    RunFlight(state, Columns(20, 8, 1), 20);
}

BENCHMARK(BM_Step200PartVessel)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_Step20VesselsOf10Parts)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
