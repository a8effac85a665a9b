// Impacts that break parts: the thresholds, and the breaks applied after the physics step.

#include <gtest/gtest.h>

#include "flight_harness.h"
#include "platform/physics/body.h"

namespace apo::parts {
namespace {

struct ThresholdCase {
    const char* name;
    std::optional<float> breakVelocity;  // none: the part's own shape
    float speed;
    bool damageOn;
    // Shields only a collider that has its own break speed; the part's own shape still breaks with
    // this set, as the row OwnShapeAt6 expects.
    bool unbreakable;
    bool breaks;
};

// GoogleTest finds this overload by argument type and prints the row's name in messages instead of
// the struct's raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(Threshold, DecidesOnTheSquaredRelativeSpeed) {
    const ThresholdCase& c = GetParam();
    Part::ColliderTag tag;
    tag.breakVelocity = c.breakVelocity;
    EXPECT_EQ(BreaksOnImpact(tag, c.speed * c.speed, c.damageOn, c.unbreakable), c.breaks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Threshold,
    ::testing::Values(ThresholdCase{"ChildAtItsSpeed", 5.0f, 5.0f, true, false, true},
                      ThresholdCase{"ChildJustBelow", 5.0f, 4.999f, true, false, false},
                      ThresholdCase{"ChildUnbreakable", 5.0f, 50.0f, true, true, false},
                      ThresholdCase{"ChildWhileProtected", 5.0f, 50.0f, false, false, false},
                      ThresholdCase{"OwnShapeAt6", std::nullopt, 6.0f, true, true, true},
                      ThresholdCase{"OwnShapeAt5_4", std::nullopt, 5.4f, true, false, false},
                      ThresholdCase{"OwnShapeWhileProtected", std::nullopt, 6.0f, false, false,
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::unique_ptr<design::PartData>> Definitions() {
    std::vector<std::unique_ptr<design::PartData>> d;
    d.push_back(testing::Block("leg", 1, 1, 1, json::Json::array(), 5));  // breaks at 5 m/s
    // The hull's 40 m/s lies above the fastest drop of 30, so only the leg can break in Drop.
    d.push_back(testing::Block("hull", 1, 1, 2, {testing::Control()}, 40));
    return d;
}

struct DropCase {
    const char* name;
    float speed;
    bool legBreaks;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class Drop : public ::testing::TestWithParam<DropCase> {};

// A hull on a leg lands on flat ground; the leg breaks above its break speed only.
TEST_P(Drop, BreaksTheLegOnlyAboveItsSpeedAndAfterTheStep) {
    const DropCase& c = GetParam();
    testing::Flight flight(Definitions());
    physics::Body* ground = flight.world.CreateBody(physics::Body::Type::Static);
    // Centred at y = -5 with a height of 10, the box has its top face at y = 0.
    ground->AddCollider(physics::Collider::Box({0, -5}, {100, 10}));
    // Blocks have their origin at the lower left, so the leg's top edge meets the hull's bottom
    // edge at y = 1 and the two join into one vessel.
    flight.Launch({{"leg", 0, 0}, {"hull", 0, 1}});
    ASSERT_EQ(flight.vessels.size(), 1u);
    Vessel* v = flight.vessels[0];
    // Starts just clear of the ground. Even the slowest drop covers 4.8 * 0.02 = 0.096 m in a
    // step, so the gap of 0.01 is closed in the first of the three steps.
    v->Body()->SetTransform({0, 0.01f}, 0);
    v->Body()->SetLinearVelocity({0, -c.speed});
    Part* leg = flight.parts[0];
    Part* hull = flight.parts[1];
    bool sawQueued = false;
    flight.world.AddContactHandler([&](const physics::Contact&) {
        // Contacts arrive after the fleet's handler: the break is queued, the leg still there.
        if (flight.fleet->PendingBreaks() > 0) sawQueued = leg->active;
    });
    for (int i = 0; i < 3; ++i) {
        flight.fleet->FixedStep(0.02f);
        flight.world.Step(0.02f);
    }
    // Destroyed parts leave the scene (the pointers are not to be used any more).
    const auto left = flight.fleet->AllParts();
    // The leg may be destroyed by now, so its pointer is only compared as an address.
    const bool legLeft = std::find(left.begin(), left.end(), leg) != left.end();
    EXPECT_EQ(!legLeft, c.legBreaks);
    EXPECT_EQ(sawQueued, c.legBreaks);
    // Asserted rather than expected, because the last check reads through the hull pointer.
    ASSERT_NE(std::find(left.begin(), left.end(), hull), left.end());
    ASSERT_NE(flight.fleet->MainVessel(), nullptr);
    EXPECT_EQ(hull->vessel, flight.fleet->MainVessel());
}

INSTANTIATE_TEST_SUITE_P(Cases, Drop,
                         ::testing::Values(DropCase{"At4_8", 4.8f, false},
                                           DropCase{"At5_2", 5.2f, true},
                                           DropCase{"At30", 30.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Twelve legs hit at 20 m/s, four times their break speed, and have to go within a single world
// step without any FixedStep.
TEST(Crash, EveryPartThatHitsBreaksInOneStepWithoutLeftovers) {
    testing::Flight flight(Definitions());
    physics::Body* ground = flight.world.CreateBody(physics::Body::Type::Static);
    ground->AddCollider(physics::Collider::Box({0, -5}, {100, 10}));
    std::vector<testing::Placed> row;
    // Unit blocks at x = 0 to 11 share their sides, which makes the row one vessel.
    for (int i = 0; i < 12; ++i) row.push_back({"leg", float(i), 0});
    flight.Launch(row);
    ASSERT_EQ(flight.vessels.size(), 1u);
    flight.vessels[0]->Body()->SetTransform({0, -0.02f}, 0);  // every part touches at once
    flight.vessels[0]->Body()->SetLinearVelocity({0, -20});
    flight.world.Step(0.02f);
    EXPECT_TRUE(flight.fleet->Vessels().empty());
    EXPECT_TRUE(flight.fleet->AllParts().empty());
    EXPECT_EQ(flight.world.BodyCount(), 1u);  // only the ground
    // Launch made this vessel the main one, so the fleet has to clear the pointer when the vessel
    // goes.
    EXPECT_EQ(flight.fleet->MainVessel(), nullptr);
}

}  // namespace
}  // namespace apo::parts
