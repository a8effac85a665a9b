// One physics step of the flight world with engines burning and drag on, climbing through the
// low air: a 200-part vessel (ten columns of an engine under tanks, joined side by side) and 20
// vessels of 10 parts; and a vessel of 50 to 400 parts at 55 to 305 m/s beside raw Box2D
// stepping the same bodies, fixtures, ground and forces; two 100-part craft a metre apart beside
// raw Box2D stepping the pair; a cloud of 200 one-collider pieces beside raw Box2D.

#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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

// The world bounds of a body's colliders: lower left and upper right.
std::pair<apo::physics::Vec2, apo::physics::Vec2> BoundsOf(const apo::physics::Body& body) {
    using apo::physics::Collider;
    using apo::physics::Vec2;
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    auto add = [&](Vec2 local, float r) {
        const Vec2 w = body.LocalToWorld(local);
        lo = {std::min(lo.x, w.x - r), std::min(lo.y, w.y - r)};
        hi = {std::max(hi.x, w.x + r), std::max(hi.y, w.y + r)};
    };
    for (const auto& fixture : body.Fixtures()) {
        const Collider& c = fixture->GetCollider();
        if (c.shape == Collider::Shape::Circle) {
            add(c.center, c.radius);
        } else if (c.shape == Collider::Shape::Box) {
            const float a = c.angleDeg * 3.14159265f / 180, ca = std::cos(a), sa = std::sin(a);
            for (float sx : {-0.5f, 0.5f})
                for (float sy : {-0.5f, 0.5f}) {
                    const Vec2 d{sx * c.size.x, sy * c.size.y};
                    add(c.center + Vec2{ca * d.x - sa * d.y, sa * d.x + ca * d.y}, 0);
                }
        } else {
            for (Vec2 q : c.points) add(q, 0);
        }
    }
    return {lo, hi};
}

// The gap between the first two craft's bounds (along x, or along y for craft one above the
// other).
double GapBetweenFirstTwo(const apo::parts::Fleet& fleet) {
    const auto& v = fleet.Vessels();
    if (v.size() < 2) return 0;
    auto [loA, hiA] = BoundsOf(*v[0]->Body());
    auto [loB, hiB] = BoundsOf(*v[1]->Body());
    const double x = std::max(loB.x - hiA.x, loA.x - hiB.x);
    const double y = std::max(loB.y - hiA.y, loA.y - hiB.y);
    return std::max(x, y);
}

// The craft keep their places relative to the first as launched, `spacing` apart along x when
// `spread` (vessels of one design joined nowhere launch side by side on the pad).
void RunFlight(benchmark::State& state, const BuildSave& design, std::size_t expectVessels,
               float speed = 50, float spacing = 30, bool spread = true, float across = 0) {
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
    std::vector<apo::physics::Vec2> places;
    const apo::physics::Vec2 first = world.GetFleet().Vessels().front()->Body()->WorldCenter();
    float x = 0;
    for (const auto& v : world.GetFleet().Vessels()) {
        places.push_back(spread ? apo::physics::Vec2{x, 0} : v->Body()->WorldCenter() - first);
        x += spacing;
    }
    // Climbing at 50 m/s through the low air, put back every 100 steps so each step does the
    // same work.
    const double R = world.LoadedPlanet()->radius;
    auto reset = [&] {
        world.ReCenterOrigin({0, R + 3000, 0});
        world.State().velocityOffset = {};
        std::size_t i = 0;
        for (const auto& v : world.GetFleet().Vessels()) {
            world.PlaceBodyAt(*v, {places[i].x, R + 3000 + places[i].y, 0});
            v->Body()->SetLinearVelocity({across, speed});
            v->Body()->SetAngularVelocityDeg(0);
            ++i;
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
    std::size_t colliders = 0;
    for (const auto& v : world.GetFleet().Vessels()) {
        parked += v->Body()->Parked() ? 1 : 0;
        colliders += v->Body()->Fixtures().size() - v->Body()->ParkedColliders();
    }
    state.counters["parked"] = parked;
    state.counters["collidersIn"] = double(colliders);
    if (expectVessels == 2) state.counters["gap"] = GapBetweenFirstTwo(world.GetFleet());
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

// Raw Box2D doing the same work: a dynamic body for each vessel of the design with its fixtures
// (built from the same colliders) where the flight put it, a ground chain below, the vessels'
// masses, a thrust held over the step, and the sub-steps Box2D itself needs to keep the speed
// (2 m each), without our world around it.
void RawBox2D(benchmark::State& state, const BuildSave& design, std::size_t expectVessels,
              float speed, float across = 0) {
    static Content content;
    apo::parts::FlightWorld flight(*content.system, *content.parts);
    std::string error;
    if (!flight.Launch(design, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (flight.GetFleet().Vessels().size() != expectVessels) {
        state.SkipWithError("unexpected vessel count");
        return;
    }
    b2World world({0, 0});
    world.SetAutoClearForces(false);
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    std::vector<b2Vec2> points;
    for (int i = 0; i <= 128; ++i) points.push_back({float(i) * 15 - 960, -3000});
    b2ChainShape chain;
    chain.CreateChain(points.data(), int32(points.size()), points.front(), points.back());
    ground->CreateFixture(&chain, 0);
    const apo::physics::Vec2 origin = flight.GetFleet().Vessels().front()->Body()->Position();
    struct Raw {
        b2Body* body;
        b2Vec2 place;
    };
    std::vector<Raw> bodies;
    std::size_t fixtures = 0;
    for (const auto& v : flight.GetFleet().Vessels()) {
        const apo::physics::Body& vessel = *v->Body();
        b2BodyDef def;
        def.type = b2_dynamicBody;
        const apo::physics::Vec2 p = vessel.Position() - origin;
        def.position = {p.x, p.y};
        def.angle = vessel.AngleDeg() * b2_pi / 180;
        b2Body* body = world.CreateBody(&def);
        for (const auto& fixture : vessel.Fixtures()) {
            for (const auto& shape : apo::physics::BuildShapes(fixture->GetCollider()).shapes) {
                b2FixtureDef fd;
                fd.shape = shape.get();
                fd.density = 0;
                fd.friction = fixture->GetCollider().friction;
                body->CreateFixture(&fd);
                ++fixtures;
            }
        }
        b2MassData mass{vessel.Mass(),
                        {vessel.LocalCenter().x, vessel.LocalCenter().y},
                        vessel.Inertia() + vessel.Mass() * vessel.LocalCenter().SqrLength()};
        body->SetMassData(&mass);
        bodies.push_back({body, def.position});
    }
    const float dt = 0.02f;
    const float pace = std::hypot(across, speed);
    const int subSteps = std::max(1, int(std::ceil(pace * dt / b2_maxTranslation)));
    auto reset = [&] {
        for (const Raw& r : bodies) {
            r.body->SetTransform(r.place, r.body->GetAngle());
            r.body->SetLinearVelocity({across, speed});
            r.body->SetAngularVelocity(0);
        }
    };
    reset();
    int n = 0;
    for (auto _ : state) {
        for (const Raw& r : bodies)
            r.body->ApplyForceToCenter({0, 0.001f * r.body->GetMass()}, true);
        for (int i = 0; i < subSteps; ++i) world.Step(dt / float(subSteps), 8, 3);
        world.ClearForces();
        if (++n % 100 == 0) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
    state.counters["parts"] = double(design.parts.size());
    state.counters["fixtures"] = double(fixtures);
    state.counters["subSteps"] = subSteps;
    state.counters["contacts"] = double(world.GetContactCount());
}

void BM_RawBox2DSpeed(benchmark::State& state) {
    RawBox2D(state, PartsDesign(200), 1, float(state.range(0)));
}
void BM_RawBox2DParts(benchmark::State& state) {
    RawBox2D(state, PartsDesign(int(state.range(0))), 1, 55);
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
// Two 100-part craft (five columns of 20 parts) a metre apart: side by side, or one above the
// other as a stage that has just been dropped, both flying up.
constexpr float kStackedOffset = 21.5f;
BuildSave TwoCraft(bool stacked) {
    BuildSave two = Columns(5, 18, 0);
    for (auto p : Columns(5, 18, 0).parts) {
        if (stacked) {
            p.position.y += kStackedOffset;
        } else {
            p.position.x += 11;
        }
        two.parts.push_back(p);
    }
    return two;
}
void BM_TwoCraftSideBySide(benchmark::State& state) {
    RunFlight(state, TwoCraft(false), 2, float(state.range(0)), 0, false);
}
void BM_TwoCraftOneAboveTheOther(benchmark::State& state) {
    RunFlight(state, TwoCraft(true), 2, float(state.range(0)), 0, false);
}
// Side by side and drifting sideways as fast as they climb: Box2D's proxies stretch along the
// motion, across the gap, into the other craft's.
void BM_TwoCraftSideBySideDrifting(benchmark::State& state) {
    const float speed = float(state.range(0));
    RunFlight(state, TwoCraft(false), 2, speed, 0, false, speed);
}
void BM_RawBox2DTwoCraftSideBySideDrifting(benchmark::State& state) {
    const float speed = float(state.range(0));
    RawBox2D(state, TwoCraft(false), 2, speed, speed);
}
void BM_RawBox2DTwoCraftSideBySide(benchmark::State& state) {
    RawBox2D(state, TwoCraft(false), 2, float(state.range(0)));
}
void BM_RawBox2DTwoCraftOneAboveTheOther(benchmark::State& state) {
    RawBox2D(state, TwoCraft(true), 2, float(state.range(0)));
}
// A cloud of 200 one-collider pieces 1.5 m apart flying together at 55 m/s (what is left of a
// craft that broke up), in our physics world and in raw Box2D with its own 2 m sub-steps.
void BM_CloudOf200Pieces(benchmark::State& state) {
    apo::physics::World world;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j) {
            apo::physics::Body* b = world.CreateBody(apo::physics::Body::Type::Dynamic,
                                                     {1.5f * float(i), 1.5f * float(j)});
            b->AddCollider(apo::physics::Collider::Box({}, {1, 1}));
            b->SetMassData(1, {});
            b->SetLinearVelocity({0, 55});
        }
    for (int i = 0; i < 20; ++i) world.Step(0.02f);
    for (auto _ : state) world.Step(0.02f);
    state.counters["subSteps"] = world.LastSubSteps();
}
void BM_RawBox2DCloudOf200Pieces(benchmark::State& state) {
    b2World world({0, 0});
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = {1.5f * float(i), 1.5f * float(j)};
            def.linearVelocity = {0, 55};
            world.CreateBody(&def)->CreateFixture(&box, 1);
        }
    for (int i = 0; i < 20; ++i) world.Step(0.02f, 8, 3);
    for (auto _ : state) world.Step(0.02f, 8, 3);
    state.counters["contacts"] = double(world.GetContactCount());
}
BENCHMARK(BM_CloudOf200Pieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DCloudOf200Pieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_200PartsStandingOnTheGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_200PartsDrivenAlongTheGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoCraftSideBySide)->Arg(55)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DTwoCraftSideBySide)->Arg(55)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoCraftSideBySideDrifting)->Arg(55)->Arg(205)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DTwoCraftSideBySideDrifting)->Arg(55)->Arg(205)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoCraftOneAboveTheOther)->Arg(55)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DTwoCraftOneAboveTheOther)->Arg(55)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step200PartVessel)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_Step20VesselsOf10Parts)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_VesselStepSpeed)->Arg(55)->Arg(205)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DSpeed)->Arg(55)->Arg(205)->Arg(305)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VesselStepParts)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DParts)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
