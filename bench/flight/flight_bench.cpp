// One physics step of the flight world with engines burning and drag on, climbing through the
// low air: a 200-part vessel (ten columns of an engine under tanks, joined side by side) and 20
// vessels of 10 parts; and a vessel of 50 to 400 parts at 55 to 305 m/s beside raw Box2D
// stepping the same bodies, fixtures, ground and forces.

#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <cmath>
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
#include "platform/physics/shape_builder.h"
#include "platform/physics/world.h"

namespace {

using apo::design::BuildSave;

using apo::bench::Columns;
using apo::bench::Content;

void RunFlight(benchmark::State& state, const BuildSave& design, std::size_t expectVessels,
               float speed = 50, float spacing = 30) {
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
            v->Body()->SetLinearVelocity({0, speed});
            v->Body()->SetAngularVelocityDeg(0);
            x += spacing;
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
    state.counters["subSteps"] = world.Physics().LastSubSteps();
    int parked = 0;
    for (const auto& v : world.GetFleet().Vessels()) parked += v->Body()->Parked() ? 1 : 0;
    state.counters["parked"] = parked;
}

// 200 parts for the speed runs; the part runs at 55 m/s.
BuildSave PartsDesign(int parts) {
    switch (parts) {
        case 50:
            return Columns(5, 8, 0);
        case 100:
            return Columns(5, 18, 0);
        case 400:
            return Columns(20, 18, 0);
        default:
            return Columns(10, 18, 0);
    }
}

void BM_VesselStepSpeed(benchmark::State& state) {
    RunFlight(state, PartsDesign(200), 1, float(state.range(0)));
}
void BM_VesselStepParts(benchmark::State& state) {
    RunFlight(state, PartsDesign(int(state.range(0))), 1, 55);
}

// Raw Box2D doing the same work: one dynamic body with the vessel's fixtures (built from the
// same colliders), a ground chain below it, the vessel's mass, a thrust held over the step, and
// the sub-steps Box2D itself needs to keep the speed (2 m each), without our world around it.
void RawBox2D(benchmark::State& state, int parts, float speed) {
    static Content content;
    apo::parts::FlightWorld flight(*content.system, *content.parts);
    std::string error;
    if (!flight.Launch(PartsDesign(parts), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const apo::physics::Body& vessel = *flight.GetFleet().Vessels().front()->Body();
    b2World world({0, 0});
    world.SetAutoClearForces(false);
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    std::vector<b2Vec2> points;
    for (int i = 0; i <= 128; ++i) points.push_back({float(i) * 15 - 960, -3000});
    b2ChainShape chain;
    chain.CreateChain(points.data(), int32(points.size()), points.front(), points.back());
    ground->CreateFixture(&chain, 0);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (const auto& fixture : vessel.Fixtures()) {
        for (const auto& shape : apo::physics::BuildShapes(fixture->GetCollider()).shapes) {
            b2FixtureDef fd;
            fd.shape = shape.get();
            fd.density = 0;
            fd.friction = fixture->GetCollider().friction;
            body->CreateFixture(&fd);
        }
    }
    b2MassData mass{vessel.Mass(),
                    {vessel.LocalCenter().x, vessel.LocalCenter().y},
                    vessel.Inertia() + vessel.Mass() * vessel.LocalCenter().SqrLength()};
    body->SetMassData(&mass);
    const float dt = 0.02f;
    const int subSteps = std::max(1, int(std::ceil(speed * dt / b2_maxTranslation)));
    auto reset = [&] {
        body->SetTransform({0, 0}, 0);
        body->SetLinearVelocity({0, speed});
        body->SetAngularVelocity(0);
    };
    reset();
    int n = 0;
    for (auto _ : state) {
        body->ApplyForceToCenter({0, 0.001f * vessel.Mass()}, true);
        for (int i = 0; i < subSteps; ++i) world.Step(dt / float(subSteps), 8, 3);
        world.ClearForces();
        if (++n % 100 == 0) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
    state.counters["parts"] = double(parts);
    state.counters["fixtures"] = double(body->GetMass() > 0 ? vessel.Fixtures().size() : 0);
    state.counters["subSteps"] = subSteps;
}

void BM_RawBox2DSpeed(benchmark::State& state) {
    RawBox2D(state, 200, float(state.range(0)));
}
void BM_RawBox2DParts(benchmark::State& state) {
    RawBox2D(state, int(state.range(0)), 55);
}

void BM_Step200PartVessel(benchmark::State& state) {
    RunFlight(state, Columns(10, 18, 0), 1);
}
void BM_Step20VesselsOf10Parts(benchmark::State& state) {
    RunFlight(state, Columns(20, 8, 1), 20);
}

// Craft that parking cannot help: a 200-part craft standing on the pad (gravity on, engines
// off), the same driven sideways along the ground at 5 m/s (its speed held each step, as a rover
// holds it), and two 100-part craft flying side by side 1 m apart at 55 m/s.
void RunOnGround(benchmark::State& state, float speed) {
    static Content content;
    apo::parts::FlightWorld world(*content.system, *content.parts);
    std::string error;
    if (!world.Launch(Columns(10, 18, 0), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    apo::physics::Body& body = *world.GetFleet().Vessels().front()->Body();
    for (int i = 0; i < 100; ++i) world.Step();  // settled on its engines
    for (auto _ : state) {
        if (speed > 0) body.SetLinearVelocity({speed, body.LinearVelocity().y});
        world.Step();
    }
    state.counters["subSteps"] = world.Physics().LastSubSteps();
    state.counters["parked"] = body.Parked() ? 1 : 0;
    state.counters["touching"] = double(world.Physics().TouchingContacts(body).size());
}
void BM_200PartsStandingOnTheGround(benchmark::State& state) {
    RunOnGround(state, 0);
}
void BM_200PartsDrivenAlongTheGround(benchmark::State& state) {
    RunOnGround(state, 5);
}
void BM_TwoCraftSideBySide(benchmark::State& state) {
    BuildSave two = Columns(5, 18, 0);
    for (auto p : Columns(5, 18, 0).parts) {
        p.position.x += 11;
        two.parts.push_back(p);
    }
    RunFlight(state, two, 2, 55, 11);
}
BENCHMARK(BM_200PartsStandingOnTheGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_200PartsDrivenAlongTheGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoCraftSideBySide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step200PartVessel)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_Step20VesselsOf10Parts)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_VesselStepSpeed)->Arg(55)->Arg(205)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DSpeed)->Arg(55)->Arg(205)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VesselStepParts)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DParts)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
