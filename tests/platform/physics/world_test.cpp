// Stepping, contacts and raycasts of the physics world.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/scene.h"
#include "platform/physics/world.h"

namespace apo::physics {
namespace {

// Steps small worlds by 0.02 s at a time and checks motion, contact reports and ray casts against
// values worked out by hand. Most tests build bodies, give them a velocity, step, and read the
// bodies back. Those that watch contacts register a handler first, because it runs inside Step and
// leaves its findings in the test's locals. Each test has a world of its own, so nothing carries
// over. One test hands its world to a scene and lets the scene do the stepping.
constexpr float kStep = 0.02f;

Body* MakeBox(World& world, Vec2 position, Vec2 size = {1, 1}, float mass = 1) {
    Body* body = world.CreateBody(Body::Type::Dynamic, position);
    body->AddCollider(Collider::Box({}, size));
    body->SetMassData(mass, {});
    return body;
}

struct SpeedCase {
    Vec2 velocity;
};

class SpeedKept : public ::testing::TestWithParam<SpeedCase> {};

// The engine alone clips every body to 2 m per solver step (100 m/s here).
TEST_P(SpeedKept, OverOneStepAndPositionAdvancesByVelocityTimesStep) {
    World world;
    Body* body = MakeBox(world, {0, 0});
    const Vec2 v = GetParam().velocity;
    body->SetLinearVelocity(v);
    world.Step(kStep);
    // The tolerance is relative plus a small constant: 10000 m/s may be off by about 1 m/s, while
    // a component that starts at zero may drift by 1e-6 at most.
    EXPECT_NEAR(body->LinearVelocity().x, v.x, 1e-4 * std::fabs(v.x) + 1e-6);
    EXPECT_NEAR(body->LinearVelocity().y, v.y, 1e-4 * std::fabs(v.y) + 1e-6);
    EXPECT_NEAR(body->Position().x, v.x * kStep, 1e-4 * std::fabs(v.x * kStep) + 1e-5);
    EXPECT_NEAR(body->Position().y, v.y * kStep, 1e-4 * std::fabs(v.y * kStep) + 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedKept,
                         ::testing::Values(SpeedCase{{300, 0}}, SpeedCase{{10000, 0}},
                                           SpeedCase{{-7071, 7071}}, SpeedCase{{0, -30000}},
                                           SpeedCase{{40, 3}}),
                         [](const auto& info) {
                             const Vec2 v = info.param.velocity;
                             // Test names must be unique within the suite. The length is cut to a
                             // whole number, so {-7071, 7071} becomes ms9999 and does not clash
                             // with ms10000.
                             return "ms" + std::to_string(int(v.Length()));
                         });

TEST(WorldStep, FastSpinIsKept) {
    World world;
    Body* body = MakeBox(world, {0, 0});
    body->SetAngularVelocityDeg(20000);  // far over a quarter turn per step
    world.Step(kStep);
    EXPECT_NEAR(body->AngularVelocityDeg(), 20000, 0.5);
    // One step turns the body by 20000 * 0.02 = 400 degrees. The remainder makes 400 and 40
    // equally good, so the check does not depend on whether angles are wrapped.
    EXPECT_NEAR(std::remainder(body->AngleDeg() - 400.0, 360.0), 0, 0.05);
}

// Forces are held over all sub-steps: the impulse of one step is F·dt whatever the speed.
TEST(WorldStep, ForceActsOverTheWholeStepAtHighSpeed) {
    World world;
    Body* body = MakeBox(world, {0, 0}, {1, 1}, 2.0f);
    body->SetLinearVelocity({5000, 0});
    body->ApplyForceToCenter({0, 1000});
    world.Step(kStep);
    // With a single sub-step the next check would prove nothing about holding the force from one
    // sub-step to the next.
    EXPECT_GT(world.LastSubSteps(), 1);
    EXPECT_NEAR(body->LinearVelocity().y, 1000 / 2.0 * kStep, 1e-3);
    // No force carried into the next step.
    world.Step(kStep);
    // A force that was still applied in the second step would bring this to 20 m/s.
    EXPECT_NEAR(body->LinearVelocity().y, 10, 1e-3);
}

Body* MakeGround(World& world, std::uint16_t category = 1) {
    Body* ground = world.CreateBody(Body::Type::Static);
    // Ten high and centred at -5, so the surface lies at y = 0, which the tests' heights count
    // from.
    Collider c = Collider::Box({0, -5}, {200, 10});
    c.category = category;
    ground->AddCollider(c);
    return ground;
}

struct ImpactCase {
    float speed;
};

class Impact : public ::testing::TestWithParam<ImpactCase> {};

TEST_P(Impact, ReportsRelativeVelocityPointAndNormalBeforeTheBounce) {
    World world;
    Body* ground = MakeGround(world);
    const float speed = GetParam().speed;
    // The box's lower face starts half a step's travel above the ground, so the hit falls inside
    // the first step: at 1500 m/s the centre starts at 0.5 + 15 = 15.5.
    Body* box = MakeBox(world, {0, 0.5f + speed * kStep * 0.5f});
    box->SetLinearVelocity({0, -speed});
    std::vector<Contact> seen;
    world.AddContactHandler([&](const Contact& c) { seen.push_back(c); });
    for (int i = 0; i < 3 && seen.empty(); ++i) world.Step(kStep);
    ASSERT_EQ(seen.size(), 1u);
    const Contact& c = seen[0];
    const bool groundIsA = &c.a->GetBody() == ground;
    // Either fixture may be reported as a. The relative velocity is b minus a and the normal
    // points from a to b, so both change sign when the box is a.
    const Vec2 rel = groundIsA ? c.relativeVelocity : -c.relativeVelocity;  // box minus ground
    EXPECT_NEAR(rel.y, -speed, 0.02 * speed);
    EXPECT_NEAR(rel.x, 0, 0.01 * speed);
    EXPECT_NEAR(c.point.y, 0, 0.05);
    const Vec2 normalGroundToBox = groundIsA ? c.normal : -c.normal;
    EXPECT_NEAR(normalGroundToBox.y, 1, 1e-4);
    EXPECT_GT(box->Position().y, 0.3f);  // it did not go through
}

INSTANTIATE_TEST_SUITE_P(Speeds, Impact,
                         ::testing::Values(ImpactCase{5}, ImpactCase{90}, ImpactCase{1500}),
                         [](const auto& info) {
                             return "ms" + std::to_string(int(info.param.speed));
                         });

TEST(WorldContacts, MaskLetsABodyPassThrough) {
    World world;
    MakeGround(world, 0x0002);
    Body* box = world.CreateBody(Body::Type::Dynamic, {0, 1});
    Collider c = Collider::Box({}, {1, 1});
    // All bits but the ground's category, 0xFFFD. Ten steps at 50 m/s then carry the box 10 m,
    // from y = 1 to about -9.
    c.mask = 0xFFFF & ~0x0002;
    box->AddCollider(c);
    box->SetMassData(1, {});
    box->SetLinearVelocity({0, -50});
    int contacts = 0;
    world.AddContactHandler([&](const Contact&) { ++contacts; });
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    EXPECT_EQ(contacts, 0);
    EXPECT_LT(box->Position().y, -5);
}

TEST(WorldContacts, HandlerMayDestroyBodiesNamedByLaterContacts) {
    World world;
    MakeGround(world);
    // The lower faces are 0.05 above the ground and a step covers 0.4, so both boxes land in the
    // same step and the second contact is still waiting when the first is delivered.
    Body* a = MakeBox(world, {-3, 0.55f});
    Body* b = MakeBox(world, {3, 0.55f});
    a->SetLinearVelocity({0, -20});
    b->SetLinearVelocity({0, -20});
    int delivered = 0;
    world.AddContactHandler([&](const Contact& c) {
        ++delivered;
        // Take both boxes away on the first contact; the second must not be delivered.
        world.DestroyBody(a);
        world.DestroyBody(b);
        (void)c;
    });
    world.Step(kStep);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(world.BodyCount(), 1u);
}

TEST(WorldRayCast, TakesTheClosestFixtureThatTheMaskAllows) {
    World world;
    Body* near = world.CreateBody(Body::Type::Static, {5, 0});
    Collider cn = Collider::Box({}, {2, 2});
    cn.category = 0x0004;
    near->AddCollider(cn);
    Body* far = world.CreateBody(Body::Type::Static, {10, 0});
    Collider cf = Collider::Circle({}, 1);
    cf.category = 0x0001;
    far->AddCollider(cf);

    auto all = world.RayCast({0, 0}, {20, 0});
    ASSERT_TRUE(all);
    EXPECT_EQ(&all->fixture->GetBody(), near);
    EXPECT_NEAR(all->point.x, 4, 1e-4);
    EXPECT_NEAR(all->normal.x, -1, 1e-4);
    EXPECT_NEAR(all->fraction, 0.2, 1e-5);

    auto masked = world.RayCast({0, 0}, {20, 0}, 0x0001);
    ASSERT_TRUE(masked);
    EXPECT_EQ(&masked->fixture->GetBody(), far);
    EXPECT_NEAR(masked->point.x, 9, 1e-4);

    // No fixture has this category, and a ray of zero length or with a NaN end finds nothing
    // either.
    EXPECT_FALSE(world.RayCast({0, 0}, {20, 0}, 0x0008));
    EXPECT_FALSE(world.RayCast({0, 0}, {0, 0}));
    EXPECT_FALSE(world.RayCast({0, 0}, {NAN, 0}));
}

// The engine's chains collide only from the right of their direction of travel.
TEST(WorldContacts, ChainCollidesOnlyFromItsRightSide) {
    World world;
    Body* ground = world.CreateBody(Body::Type::Static);
    // The chain runs towards negative x, so its right side faces up. The upper box is stopped,
    // while the lower one travels 8 m in ten steps, from -2 to about 6.
    ASSERT_NE(ground->AddCollider(Collider::Chain({{10, 0}, {0, 0}, {-10, 0}})), nullptr);
    Body* above = MakeBox(world, {-3, 2});
    Body* below = MakeBox(world, {3, -2});
    above->SetLinearVelocity({0, -40});
    below->SetLinearVelocity({0, 40});
    for (int i = 0; i < 10; ++i) world.Step(kStep);
    EXPECT_GT(above->Position().y, 0.4f);  // resting on the chain
    EXPECT_GT(below->Position().y, 2.0f);  // passed up through it
}

}  // namespace
}  // namespace apo::physics

namespace apo::physics {
namespace {

// The scene owns the world as its physics hook and steps it after the behaviours.
TEST(WorldAsSceneHook, TheSceneStepsItOncePerFixedStep) {
    engine::Scene scene("Game");
    auto owned = std::make_unique<World>();
    // Taken before ownership moves to the scene; it stays usable for as long as the scene keeps
    // the world.
    World* world = owned.get();
    Body* body = world->CreateBody(Body::Type::Dynamic);
    body->AddCollider(Collider::Box({}, {1, 1}));
    body->SetMassData(1, {});
    body->SetLinearVelocity({250, 0});
    scene.SetPhysics(std::move(owned));
    scene.RunFixedUpdate();
    scene.RunFixedUpdate();
    // Two fixed updates of 0.02 s at 250 m/s make 10 m; stepping twice per update would give 20.
    EXPECT_NEAR(body->Position().x, 250 * 0.04, 1e-3);
}

TEST(WorldContacts, AFixtureRemovedWhileDeliveringGoesAfterwards) {
    World world({0, -10});
    Body* ground = world.CreateBody(Body::Type::Static);
    Fixture* floor = ground->AddCollider(Collider::Box({0, -5}, {200, 10}));
    // The box starts 0.05 deep in the floor, so the first step already has a contact to deliver.
    Body* box = world.CreateBody(Body::Type::Dynamic, {0, 0.45f});
    box->AddCollider(Collider::Box({}, {1, 1}));
    box->SetMassData(1, {});
    box->SetLinearVelocity({0, -10});
    int seen = 0;
    world.AddContactHandler([&](const Contact&) {
        ++seen;
        // The fixture counts as dead at once, yet its pointer can still be asked during delivery;
        // it has left the body's list by the time Step returns.
        ground->RemoveCollider(floor);
        EXPECT_FALSE(floor->Alive());
    });
    world.AddContactHandler([&](const Contact&) { ++seen; });  // skipped: its fixture is gone
    world.Step(0.02f);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(ground->Fixtures().empty());
    for (int i = 0; i < 50; ++i) world.Step(0.02f);
    EXPECT_LT(box->Position().y, -1);  // nothing left to stand on
}

}  // namespace
}  // namespace apo::physics
