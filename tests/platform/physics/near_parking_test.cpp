// Craft beside craft keep in the broad phase only the colliders the other can reach in a step,
// and every contact comes as it comes to a twin world that keeps all of them in (a body holding
// its mass updates keeps every collider in).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/world.h"

namespace apo::physics {
namespace {

constexpr float kStep = 0.02f;

// A craft of cols x rows unit boxes, its origin at the lower left box's centre, one tonne each.
Body* MakeCraft(World& world, Vec2 position, int cols, int rows) {
    Body* body = world.CreateBody(Body::Type::Dynamic, position);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            body->AddCollider(Collider::Box({float(c), float(r)}, {1, 1}));
    body->SetMassData(float(cols * rows), {0.5f * float(cols - 1), 0.5f * float(rows - 1)});
    return body;
}

struct Momentum {
    double px = 0, py = 0, L = 0;
};

// The velocity of whatever the contact's other side is, seen from this body.
Vec2 SeenFrom(const Contact& c, const Body& body) {
    return &c.a->GetBody() == &body ? c.relativeVelocity : -c.relativeVelocity;
}

Momentum Of(const std::vector<Body*>& bodies) {
    Momentum m;
    for (const Body* b : bodies) {
        const Vec2 c = b->WorldCenter();
        const Vec2 v = b->LinearVelocity();
        m.px += b->Mass() * v.x;
        m.py += b->Mass() * v.y;
        m.L += b->Inertia() * b->AngularVelocityDeg() * 0.017453292519943295 +
               b->Mass() * (double(c.x) * v.y - double(c.y) * v.x);
    }
    return m;
}

// The same bodies in two worlds: one free to park colliders, the twin keeping all of them in.
struct Twins {
    World world, twinWorld;
    std::vector<Body*> bodies, twins;
    std::vector<Contact> contacts, twinContacts;

    Twins() {
        world.AddContactHandler([this](const Contact& c) { contacts.push_back(c); });
        twinWorld.AddContactHandler([this](const Contact& c) { twinContacts.push_back(c); });
    }
    void Add(Vec2 position, int cols, int rows, Vec2 velocity, float spinDeg = 0) {
        Body* b = MakeCraft(world, position, cols, rows);
        Body* t = MakeCraft(twinWorld, position, cols, rows);
        for (Body* body : {b, t}) {
            body->SetLinearVelocity(velocity);
            body->SetAngularVelocityDeg(spinDeg);
        }
        t->HoldMassUpdates(true);
        bodies.push_back(b);
        twins.push_back(t);
    }
    void Step() {
        world.Step(kStep);
        twinWorld.Step(kStep);
    }
    std::size_t Parked() const {
        std::size_t n = 0;
        for (const Body* b : bodies) n += b->ParkedColliders();
        return n;
    }
    // Without contacts the motion is the twins' to the last bits; with them the engine may
    // meet the contacts in another order, which moves results by rounding.
    void ExpectSameMotion(const std::string& when, float tolerance = 0) const {
        auto expect = [&](float a, float b, std::size_t i, const char* what) {
            if (tolerance > 0) {
                EXPECT_NEAR(a, b, tolerance) << when << ", body " << i << ", " << what;
            } else {
                EXPECT_FLOAT_EQ(a, b) << when << ", body " << i << ", " << what;
            }
        };
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const Body& b = *bodies[i];
            const Body& t = *twins[i];
            expect(b.Position().x, t.Position().x, i, "x");
            expect(b.Position().y, t.Position().y, i, "y");
            expect(b.AngleDeg(), t.AngleDeg(), i, "angle");
            expect(b.LinearVelocity().x, t.LinearVelocity().x, i, "vx");
            expect(b.LinearVelocity().y, t.LinearVelocity().y, i, "vy");
            expect(b.AngularVelocityDeg(), t.AngularVelocityDeg(), i, "spin");
        }
    }
};

struct PairCase {
    const char* name;
    Vec2 velocity;      // both craft, flying side by side
    float spinDeg = 0;  // both craft
};

class SideBySide : public ::testing::TestWithParam<PairCase> {};

// Two 5x20 craft a metre apart: most of their colliders leave the broad phase, those facing the
// other stay, and both fly exactly as the twins do.
TEST_P(SideBySide, KeepOnlyTheFacingCollidersAndFlyAsTwins) {
    Twins t;
    const PairCase& param = GetParam();
    t.Add({0, 0}, 5, 20, param.velocity, param.spinDeg);
    t.Add({6, 0}, 5, 20, param.velocity, param.spinDeg);
    std::size_t fewest = 200;
    for (int i = 0; i < 40; ++i) {
        for (std::size_t k = 0; k < t.bodies.size(); ++k) {
            t.bodies[k]->ApplyForceToCenter({0, 40});
            t.twins[k]->ApplyForceToCenter({0, 40});
        }
        t.Step();
        fewest = std::min(fewest, 200 - t.Parked());
    }
    for (const Body* b : t.bodies) EXPECT_FALSE(b->Parked());
    // The facing columns, and no more than two more on each craft.
    EXPECT_GE(fewest, 40u);
    EXPECT_LE(200 - t.Parked(), 120u);
    EXPECT_TRUE(t.contacts.empty());
    t.ExpectSameMotion("after 40 steps");
}

INSTANTIATE_TEST_SUITE_P(Flights, SideBySide,
                         ::testing::Values(PairCase{"still", {0, 0}}, PairCase{"ms55", {0, 55}},
                                           PairCase{"ms50diagonal", {30, 40}},
                                           PairCase{"ms500turning", {0, -500}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClosingCase {
    const char* name;
    Vec2 common;    // both craft
    float closing;  // the second craft towards the first, after they settled side by side
    float gap = 1;  // between them (m)
};

class Closing : public ::testing::TestWithParam<ClosingCase> {};

// Side by side long enough for their far colliders to leave, then one turns towards the other:
// they meet as the twins meet, at the closing speed, and keep their momentum.
TEST_P(Closing, MeetAsTwinsMeet) {
    Twins t;
    const ClosingCase& param = GetParam();
    t.Add({0, 0}, 5, 20, param.common);
    t.Add({4 + 1 + param.gap, 0}, 5, 20, param.common);
    for (int i = 0; i < 30; ++i) t.Step();
    ASSERT_GT(t.Parked(), 0u);
    const Momentum before = Of(t.bodies);
    for (Body* b : {t.bodies[1], t.twins[1]})
        b->SetLinearVelocity(b->LinearVelocity() + Vec2{-param.closing, 0});
    const Momentum pushed = Of(t.bodies);
    for (int i = 0; i < 200 && t.contacts.empty(); ++i) t.Step();
    for (int i = 0; i < 5; ++i) t.Step();
    ASSERT_FALSE(t.contacts.empty());
    ASSERT_FALSE(t.twinContacts.empty());
    const Vec2 rel = SeenFrom(t.contacts.front(), *t.bodies[0]);
    const Vec2 twinRel = SeenFrom(t.twinContacts.front(), *t.twins[0]);
    EXPECT_NEAR(rel.x, -param.closing, 0.02 * param.closing);
    EXPECT_NEAR(rel.x, twinRel.x, 1e-3 * param.closing);
    // Neither passed through the other, and momentum is what the push gave.
    EXPECT_LT(t.bodies[0]->WorldCenter().x, t.bodies[1]->WorldCenter().x);
    const Momentum after = Of(t.bodies);
    const double scale = 200 * (param.common.Length() + param.closing);
    EXPECT_NEAR(after.px, pushed.px, 1e-4 * scale);
    EXPECT_NEAR(after.py, pushed.py, 1e-4 * scale);
    EXPECT_NEAR(pushed.px - before.px, -100 * param.closing, 1e-4 * scale);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(t.bodies[i]->LinearVelocity().x, t.twins[i]->LinearVelocity().x,
                    1e-3 * param.closing);
        EXPECT_NEAR(t.bodies[i]->Position().x, t.twins[i]->Position().x,
                    0.01 + 1e-4 * param.closing);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, Closing,
                         ::testing::Values(ClosingCase{"docking", {0.3f, 0.2f}, 0.5f},
                                           ClosingCase{"ms30at55", {0, 55}, 30},
                                           ClosingCase{"ms400at300", {300, 0}, 400, 3},
                                           ClosingCase{"ms20at800", {0, 800}, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pair flying side by side has its far colliders out; a fast body coming at that far side
// still meets them, as it meets the twins.
TEST(NearParking, AThirdBodyMeetsTheFarSide) {
    Twins t;
    t.Add({0, 0}, 5, 20, {0, 55});
    t.Add({6, 0}, 5, 20, {0, 55});
    for (int i = 0; i < 30; ++i) t.Step();
    ASSERT_GT(t.bodies[0]->ParkedColliders(), 50u);
    const float y = t.bodies[0]->WorldCenter().y;
    t.Add({-400, y}, 1, 1, {2000, 55});
    for (int i = 0; i < 40 && t.contacts.empty(); ++i) t.Step();
    ASSERT_FALSE(t.contacts.empty());
    ASSERT_FALSE(t.twinContacts.empty());
    const Contact& c = t.contacts.front();
    const bool hitFirst = &c.a->GetBody() == t.bodies[0] || &c.b->GetBody() == t.bodies[0];
    const bool byThird = &c.a->GetBody() == t.bodies[2] || &c.b->GetBody() == t.bodies[2];
    EXPECT_TRUE(hitFirst && byThird);
    EXPECT_NEAR(SeenFrom(c, *t.bodies[0]).x, 2000, 20);
    EXPECT_NEAR(SeenFrom(c, *t.bodies[0]).x, SeenFrom(t.twinContacts.front(), *t.twins[0]).x, 1);
    EXPECT_NEAR(c.point.x, t.twinContacts.front().point.x, 0.05);
}

// A long craft beside a block turns its far end round into the block: the far end's colliders
// come back in time, and the blow is the twins' blow.
TEST(NearParking, AFarEndTurnedIntoTheOtherMeetsIt) {
    Twins t;
    // Drifting together, so that neither falls asleep.
    t.Add({-9.5f, 0}, 20, 1, {0.5f, 0});  // a bar from x -10 to 10
    t.Add({7, 2}, 3, 3, {0.5f, 0});       // a block over its right end
    for (int i = 0; i < 30; ++i) t.Step();
    ASSERT_GT(t.bodies[0]->ParkedColliders(), 5u);
    for (Body* b : {t.bodies[0], t.twins[0]}) b->SetAngularVelocityDeg(-300);
    for (int i = 0; i < 60 && t.contacts.empty(); ++i) t.Step();
    ASSERT_FALSE(t.contacts.empty());
    ASSERT_FALSE(t.twinContacts.empty());
    const Contact& c = t.contacts.front();
    const Contact& twin = t.twinContacts.front();
    EXPECT_NEAR(c.point.x, twin.point.x, 0.05);
    EXPECT_NEAR(c.point.y, twin.point.y, 0.05);
    EXPECT_NEAR(c.relativeVelocity.Length(), twin.relativeVelocity.Length(), 0.05);
    // The far (left) end struck: it had come round under the block.
    const Fixture* bar = &c.a->GetBody() == t.bodies[0] ? c.a : c.b;
    EXPECT_LT(bar->GetCollider().center.x, 10.0f);
    t.ExpectSameMotion("after the blow", 1e-4f);
}

// Ray casts see colliders that left while their craft stayed in.
TEST(NearParking, RayCastsSeeCollidersOfACraftBesideAnother) {
    World world;
    Body* a = MakeCraft(world, {0, 0}, 5, 20);
    Body* b = MakeCraft(world, {6, 0}, 5, 20);
    for (Body* body : {a, b}) body->SetLinearVelocity({0, 10});
    for (int i = 0; i < 30; ++i) world.Step(kStep);
    ASSERT_FALSE(a->Parked());
    ASSERT_GT(a->ParkedColliders(), 50u);
    const float y = a->Position().y + 3.2f;
    auto hit = world.RayCast({-10, y}, {20, y});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->fixture->GetBody(), a);
    EXPECT_NEAR(hit->point.x, -0.5, 1e-4);
    EXPECT_NEAR(hit->fraction, 9.5 / 30, 1e-5);
}

}  // namespace
}  // namespace apo::physics
