// Colliders built while a shape hold lasts enter the broad phase when it ends and then behave as
// if they had been there all along; removing many colliders right after making them (a vessel
// rebuilt about its centre) leaves a world that still collides.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics/world.h"

namespace apo::physics {
namespace {

constexpr float kStep = 0.02f;

// A row of boxes on one body falling onto the ground, built with or without a hold; with
// `rebuild` every collider is removed and made again (as a recentred vessel is) before the drop.
struct Drop {
    Vec2 position;
    float angle = 0;
    int contacts = 0;
};
Drop DropStack(bool hold, bool rebuild, int boxes) {
    World world({0, -9.81f});
    Body* ground = world.CreateBody(Body::Type::Static);
    ground->AddCollider(Collider::Box({0, -5}, {400, 10}));
    int contacts = 0;
    world.AddContactHandler([&](const Contact&) { ++contacts; });
    Body* stack = nullptr;
    {
        std::optional<World::ShapeHold> held;
        if (hold) held.emplace(world);
        stack = world.CreateBody(Body::Type::Dynamic, {0.3f, 3});
        std::vector<Fixture*> made;
        auto build = [&] {
            for (int i = 0; i < boxes; ++i)
                made.push_back(stack->AddCollider(Collider::Box({1.0f * i, 0.01f * i}, {1, 1})));
        };
        build();
        if (rebuild) {
            for (Fixture* f : made) stack->RemoveCollider(f);
            made.clear();
            build();
        }
        stack->SetMassData(float(boxes), {0.5f * float(boxes), 0});
        stack->SetTransform({0.3f, 3}, 4);  // lands on one corner first
        // Ray casts see the colliders while they are held.
        const auto hit = world.RayCast({0.3f, 6}, {0.3f, 0});
        EXPECT_TRUE(hit.has_value());
        if (hit) {
            EXPECT_EQ(&hit->fixture->GetBody(), stack);
        }
    }
    for (int i = 0; i < 120; ++i) world.Step(kStep);
    return {stack->Position(), stack->AngleDeg(), contacts};
}

TEST(ShapeHold, HeldCollidersCollideExactlyAsOnesMadeAtOnce) {
    struct Case {
        bool rebuild;
        int boxes;
    };
    for (const Case c : {Case{false, 1}, Case{false, 40}, Case{true, 40}, Case{true, 300}}) {
        SCOPED_TRACE(std::to_string(c.boxes) + (c.rebuild ? " rebuilt" : ""));
        const Drop plain = DropStack(false, c.rebuild, c.boxes);
        const Drop held = DropStack(true, c.rebuild, c.boxes);
        // It fell and landed: it hit the ground, came to rest on it, above it.
        EXPECT_GT(plain.contacts, 0);
        EXPECT_LT(plain.position.y, 3.0f);
        EXPECT_GT(plain.position.y, -0.5f);
        // Bit for bit the same motion.
        EXPECT_EQ(std::memcmp(&plain.position, &held.position, sizeof(Vec2)), 0)
            << plain.position.x << "," << plain.position.y << " against " << held.position.x << ","
            << held.position.y;
        EXPECT_EQ(plain.angle, held.angle);
        EXPECT_EQ(plain.contacts, held.contacts);
    }
}

TEST(ShapeHold, NestedHoldsReleaseWithTheLast) {
    World world;
    Body* ground = world.CreateBody(Body::Type::Static);
    ground->AddCollider(Collider::Box({0, -5}, {40, 10}));
    std::vector<Contact> seen;
    world.AddContactHandler([&](const Contact& c) { seen.push_back(c); });
    Body* box = world.CreateBody(Body::Type::Dynamic, {0, 0.6f});
    box->SetMassData(1, {});
    {
        World::ShapeHold outer(world);
        {
            World::ShapeHold inner(world);
            box->AddCollider(Collider::Box({}, {1, 1}));
        }
        // Still held: the box touching the ground meets nothing.
        box->SetLinearVelocity({0, -1});
        world.Step(kStep);
        EXPECT_TRUE(seen.empty());
    }
    box->SetTransform({0, 0.6f}, 0);
    box->SetLinearVelocity({0, -1});
    for (int i = 0; i < 10 && seen.empty(); ++i) world.Step(kStep);
    EXPECT_FALSE(seen.empty());
}

}  // namespace
}  // namespace apo::physics
