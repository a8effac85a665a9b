// Mass, inertia and collider geometry of a body.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log/log_capture.h"
#include "platform/physics/world.h"

namespace apo::physics {
namespace {

// Box2D would recompute mass from densities on each of these changes.
TEST(BodyMass, OwnMassSurvivesFixtureAndTypeChanges) {
    World world;
    Body* body = world.CreateBody(Body::Type::Dynamic);
    body->SetMassData(3.5f, {0.25f, -1});
    auto check = [&](const char* after) {
        EXPECT_FLOAT_EQ(body->Mass(), 3.5f) << after;
        EXPECT_FLOAT_EQ(body->LocalCenter().x, 0.25f) << after;
        EXPECT_FLOAT_EQ(body->LocalCenter().y, -1) << after;
    };
    Fixture* a = body->AddCollider(Collider::Box({0, 0}, {1, 2}));
    check("adding a box");
    body->AddCollider(Collider::Circle({0, 3}, 0.5f));
    check("adding a circle");
    body->RemoveCollider(a);
    check("removing the box");
    body->SetType(Body::Type::Static);
    body->SetType(Body::Type::Dynamic);
    check("static and back");
    // The engine's own view agrees: a known force gives a = F / m at the centre.
    body->ApplyForceToCenter({7, 0});
    world.Step(0.02f);
    EXPECT_NEAR(body->LinearVelocity().x, 7 / 3.5 * 0.02, 1e-6);
}

// Against the textbook inertia of a rectangle, (w² + h²)·m / 12, and the parallel-axis rule.
TEST(BodyMass, InertiaFollowsCollidersScaledToTheMass) {
    World world;
    Body* body = world.CreateBody(Body::Type::Dynamic);
    body->AddCollider(Collider::Box({1, 0}, {2, 4}));
    body->SetMassData(6, {1, 0});
    EXPECT_NEAR(body->Inertia(), 6 * (4 + 16) / 12.0, 1e-4);
    body->SetMassData(6, {1, 1});  // centre moved off the shape's centroid by 1 m
    EXPECT_NEAR(body->Inertia(), 6 * (4 + 16) / 12.0 + 6 * 1.0, 1e-4);
    // A torque then gives α = τ / I.
    body->SetMassData(6, {1, 0});
    body->ApplyTorque(10);
    world.Step(0.02f);
    EXPECT_NEAR(body->AngularVelocityDeg() * M_PI / 180, 10 / 10.0 * 0.02, 1e-5);
}

TEST(BodyColliders, ConcavePolygonLeavesItsNotchOpen) {
    World world;
    Body* body = world.CreateBody(Body::Type::Static);
    // An L: 2 x 2 with the upper right 1 x 1 cut away; wound clockwise on purpose.
    Fixture* f =
        body->AddCollider(Collider::Polygon({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(world.RayCast({1.5f, 3}, {1.5f, 1.2f}));  // down into the notch
    auto hit = world.RayCast({1.5f, 3}, {1.5f, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1, 1e-4);
    auto side = world.RayCast({3, 0.5f}, {0, 0.5f});
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->point.x, 2, 1e-4);
}

TEST(BodyColliders, MassOfALargePolygonIsNotRefused) {
    World world;
    Body* body = world.CreateBody(Body::Type::Dynamic);
    std::vector<Vec2> circle;
    for (int i = 0; i < 24; ++i)
        circle.push_back({std::cos(i * float(M_PI) / 12), std::sin(i * float(M_PI) / 12)});
    ASSERT_NE(body->AddCollider(Collider::Polygon(circle)), nullptr);
    body->SetMassData(2, {});
    // A 24-gon's inertia is within 2 % of a disc's m·r²/2.
    EXPECT_NEAR(body->Inertia(), 1.0, 0.02);
}

TEST(BodyColliders, UnusableGeometryIsRefusedWithAMessage) {
    World world;
    Body* body = world.CreateBody(Body::Type::Dynamic);
    log::Capture capture;
    const std::vector<std::string>& messages = capture.lines;
    const std::vector<Collider> bad = {
        Collider::Box({}, {0, 1}),
        Collider::Box({NAN, 0}, {1, 1}),
        Collider::Circle({}, -1),
        Collider::Polygon({{0, 0}, {1, 1}, {2, 2}}),  // no area
        Collider::Polygon({{0, 0}, {1, 0}}),
        Collider::Polygon({{0, 0}, {INFINITY, 0}, {0, 1}}),
        Collider::Chain({{0, 0}, {0.001f, 0}}),
        Collider::Chain({{0, 0}, {1, 0}}, true),
    };
    for (const Collider& c : bad) EXPECT_EQ(body->AddCollider(c), nullptr);
    EXPECT_EQ(messages.size(), bad.size());
    EXPECT_TRUE(body->Fixtures().empty());

    body->SetMassData(2, {});
    body->SetMassData(NAN, {});
    body->SetMassData(-1, {});
    body->SetMassData(1, {INFINITY, 0});
    EXPECT_FLOAT_EQ(body->Mass(), 2);
    body->SetLinearVelocity({NAN, 0});
    EXPECT_EQ(body->LinearVelocity().x, 0);
}

}  // namespace
}  // namespace apo::physics
