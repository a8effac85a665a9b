// Bodies with nothing in reach leave the broad phase and come back in time for every contact.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/world.h"

namespace apo::physics {
namespace {

constexpr float kStep = 0.02f;

Body* MakeBox(World& world, Vec2 position, Vec2 size = {1, 1}, float mass = 1) {
    Body* body = world.CreateBody(Body::Type::Dynamic, position);
    body->AddCollider(Collider::Box({}, size));
    body->SetMassData(mass, {});
    return body;
}

Body* MakeGround(World& world) {
    Body* ground = world.CreateBody(Body::Type::Static);
    ground->AddCollider(Collider::Box({0, -5}, {400, 10}));
    return ground;
}

struct FallCase {
    float speed;
};

class ParkedFall : public ::testing::TestWithParam<FallCase> {};

// A body dropped from far above is parked on the way down, then woken in time to hit the ground
// at full speed instead of passing through it.
TEST_P(ParkedFall, WakesInTimeToHitTheGround) {
    World world;
    MakeGround(world);
    const float speed = GetParam().speed;
    Body* box = MakeBox(world, {0, 0.5f + 40 * speed * kStep + 0.3f * speed * kStep});
    box->SetLinearVelocity({0, -speed});
    std::vector<Contact> seen;
    world.AddContactHandler([&](const Contact& c) { seen.push_back(c); });
    bool wasParked = false;
    for (int i = 0; i < 45 && seen.empty(); ++i) {
        world.Step(kStep);
        wasParked = wasParked || box->Parked();
    }
    EXPECT_TRUE(wasParked);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(box->Parked());
    const Vec2 rel =
        &seen[0].a->GetBody() == box ? -seen[0].relativeVelocity : seen[0].relativeVelocity;
    EXPECT_NEAR(std::fabs(rel.y), speed, 0.02 * speed);
    EXPECT_GT(box->Position().y, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ParkedFall,
                         ::testing::Values(FallCase{20}, FallCase{300}, FallCase{3000},
                                           FallCase{10000}),
                         [](const auto& info) {
                             return "ms" + std::to_string(int(info.param.speed));
                         });

// Two parked craft closing head-on wake each other: nothing of the other is in the broad phase.
TEST(Parking, TwoParkedBodiesClosingMeet) {
    World world;
    Body* a = MakeBox(world, {-2000, 0}, {2, 2});
    Body* b = MakeBox(world, {2000, 0}, {2, 2});
    a->SetLinearVelocity({5000, 0});
    b->SetLinearVelocity({-5000, 0});
    int contacts = 0;
    bool bothParked = false;
    world.AddContactHandler([&](const Contact&) { ++contacts; });
    for (int i = 0; i < 25 && contacts == 0; ++i) {
        world.Step(kStep);
        bothParked = bothParked || (a->Parked() && b->Parked());
    }
    EXPECT_TRUE(bothParked);
    EXPECT_EQ(contacts, 1);
    EXPECT_LT(a->Position().x, b->Position().x);  // they met instead of passing through
}

// Parking changes nothing of the motion: a pushed, spinning body flies as its twin that is kept
// in the broad phase (held mass updates keep a body there), and keeps its mass and inertia.
TEST(Parking, MotionAndMassAreKept) {
    World world, twinWorld;
    auto make = [](World& w) {
        Body* body = w.CreateBody(Body::Type::Dynamic, {0, 0});
        body->AddCollider(Collider::Box({0, 0}, {2, 6}));
        body->AddCollider(Collider::Box({0, 4}, {1, 2}));
        body->SetMassData(3, {0, 1});
        body->SetLinearVelocity({700, 20});
        body->SetAngularVelocityDeg(90);
        return body;
    };
    Body* parked = make(world);
    Body* twin = make(twinWorld);
    twin->HoldMassUpdates(true);
    const float inertia = parked->Inertia();
    for (int i = 0; i < 50; ++i) {
        for (Body* b : {parked, twin}) b->ApplyForceToCenter({30, 0});
        world.Step(kStep);
        twinWorld.Step(kStep);
    }
    ASSERT_TRUE(parked->Parked());
    ASSERT_FALSE(twin->Parked());
    EXPECT_FLOAT_EQ(parked->Mass(), 3);
    EXPECT_FLOAT_EQ(parked->LocalCenter().y, 1);
    EXPECT_NEAR(parked->Inertia(), inertia, 1e-5 * inertia);
    EXPECT_FLOAT_EQ(parked->Position().x, twin->Position().x);
    EXPECT_FLOAT_EQ(parked->Position().y, twin->Position().y);
    EXPECT_FLOAT_EQ(parked->AngleDeg(), twin->AngleDeg());
    EXPECT_FLOAT_EQ(parked->LinearVelocity().x, twin->LinearVelocity().x);
    EXPECT_FLOAT_EQ(parked->LinearVelocity().y, twin->LinearVelocity().y);
    EXPECT_FLOAT_EQ(parked->AngularVelocityDeg(), twin->AngularVelocityDeg());
    // And both as F/m·t says.
    EXPECT_NEAR(parked->LinearVelocity().x, 700 + 30 / 3.0 * 50 * kStep, 0.05);
    EXPECT_NEAR(parked->AngleDeg(), 90, 0.01);
}

// Bodies touching or near something stay in the broad phase.
TEST(Parking, ARestingBodyIsNeverParked) {
    World world({0, -10});
    MakeGround(world);
    Body* box = MakeBox(world, {0, 0.6f});
    for (int i = 0; i < 100; ++i) {
        world.Step(kStep);
        ASSERT_FALSE(box->Parked()) << "step " << i;
    }
    EXPECT_NEAR(box->Position().y, 0.5, 0.02);
}

// Ray casts see parked colliders as they see the others, masks included, nearest first.
TEST(Parking, RayCastsSeeParkedColliders) {
    World world;
    Body* far = MakeBox(world, {30, 0}, {2, 2});
    Body* near = world.CreateBody(Body::Type::Dynamic, {20, 0});
    Collider c = Collider::Circle({}, 1);
    c.category = 0x0004;
    near->AddCollider(c);
    near->SetMassData(1, {});
    for (int i = 0; i < 20; ++i) world.Step(kStep);
    ASSERT_TRUE(far->Parked());
    ASSERT_TRUE(near->Parked());

    auto all = world.RayCast({0, 0}, {100, 0});
    ASSERT_TRUE(all);
    EXPECT_EQ(&all->fixture->GetBody(), near);
    EXPECT_NEAR(all->point.x, 19, 1e-4);
    EXPECT_NEAR(all->normal.x, -1, 1e-4);
    EXPECT_NEAR(all->fraction, 0.19, 1e-5);

    auto masked = world.RayCast({0, 0}, {100, 0}, 0x0001);
    ASSERT_TRUE(masked);
    EXPECT_EQ(&masked->fixture->GetBody(), far);
    EXPECT_NEAR(masked->point.x, 29, 1e-4);
    EXPECT_FALSE(world.RayCast({0, 0}, {10, 0}));
}

// Colliders added to or removed from a parked body count from the next contact on.
TEST(Parking, CollidersChangedWhileParkedCollide) {
    World world;
    MakeGround(world);
    Body* box = MakeBox(world, {0, 100});
    for (int i = 0; i < 20; ++i) world.Step(kStep);
    ASSERT_TRUE(box->Parked());
    Fixture* leg = box->AddCollider(Collider::Box({0, -3}, {0.5f, 5}));
    ASSERT_NE(leg, nullptr);
    EXPECT_NEAR(leg->ComputeAreaMoments().area, 2.5, 1e-5);
    box->SetLinearVelocity({0, -200});
    std::vector<Contact> seen;
    world.AddContactHandler([&](const Contact& c) { seen.push_back(c); });
    for (int i = 0; i < 40 && seen.empty(); ++i) world.Step(kStep);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].a == leg || seen[0].b == leg);
    EXPECT_GT(box->Position().y, 5.3f);  // standing on the leg's foot, 5.5 m below the centre
}

}  // namespace
}  // namespace apo::physics
