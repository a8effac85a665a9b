// RCS thrusters: which fire for a turn or a push, what they burn, and switching RCS on and off.

#include <gtest/gtest.h>

#include "flight/flight_forces.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/rcs_module.h"
#include "parts/resource_group.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

// Five tanks under a probe, an RCS block on each side of the top tank (the left one mirrored).
design::BuildSave RcsCraft() {
    std::vector<design::BuildSave::PlacedPartSave> parts;
    for (int i = 0; i < 5; ++i) parts.push_back({"TankSmall", {0, float(i)}, {}});
    parts.push_back({"RcsBlock", {1, 4.25f}, {}});
    parts.push_back({"RcsBlock", {-1, 4.25f}, {-1, 1, 0}});
    parts.push_back({"ProbeCore", {0, 5}, {}});
    return Design(parts);
}

double Stored(const Vessel& v) {
    double sum = 0;
    for (const auto& g : v.partsManager.resourceGrups) sum += g->resourceAmount;
    return sum;
}

TEST(Rcs, FiresTheThrustersThatTurnOrPushTheWayAsked) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), RcsCraft());
    world->State().rules.noGravity = true;
    ASSERT_EQ(world->GetFleet().Vessels().size(), 1u);
    VesselFlight* flight = world->MainFlight();
    ASSERT_NE(flight, nullptr);
    Vessel& v = flight->GetVessel();
    ASSERT_EQ(v.partsManager.rcsModules.size(), 2u);
    auto* right = static_cast<RcsModule*>(v.partsManager.rcsModules[0]);
    auto* left = static_cast<RcsModule*>(v.partsManager.rcsModules[1]);
    if (right->part->orientation.x == -1) std::swap(right, left);

    // Tapping a block switches RCS on.
    world->messages.clear();
    right->part->UsePart();
    EXPECT_TRUE(flight->GetVessel().RCS);
    ASSERT_FALSE(world->messages.empty());
    EXPECT_EQ(world->messages.back(), "RCS On");

    struct Case {
        float turn;
        Vec2 stick;
        float spin;
        bool rightFires, leftFires;
    };
    const Case cases[] = {
        {-1, {}, 0, true, false},      // counter-clockwise: the right block pushes the top left
        {1, {}, 0, false, true},       // clockwise: the left block
        {0, {-1, 0}, 0, true, false},  // push left: the block whose thrust points left
        {0, {1, 0}, 0, false, true},
        {0, {}, 1, false, false},  // a slow spin with no input fires nothing
    };
    for (const Case& c : cases) {
        v.Body()->SetAngularVelocityDeg(c.spin);
        v.Body()->SetLinearVelocity({0, 0});
        world->input.turnAxis = c.turn;
        world->input.rcsStick = c.stick;
        const double before = Stored(v);
        flight->horizontalAxis = c.turn;
        ApplyRcs(v, c.turn,
                 c.stick.SqrLength() > 0 ? std::atan2(c.stick.y, c.stick.x) * 57.29578f : 0.0f,
                 c.stick.SqrLength() > 0, c.turn, 0.02f);
        EXPECT_EQ(right->firing, c.rightFires) << c.turn << " " << c.stick.x;
        EXPECT_EQ(left->firing, c.leftFires) << c.turn << " " << c.stick.x;
        const int firing = int(c.rightFires) + int(c.leftFires);
        EXPECT_NEAR(before - Stored(v), firing * right->resourceConsuption * 0.02, 1e-7);
    }

    // Tapping again switches it off and the plumes go out.
    right->part->UsePart();
    EXPECT_FALSE(flight->GetVessel().RCS);
    EXPECT_EQ(world->messages.back(), "RCS Off");
    EXPECT_FALSE(right->firing || left->firing);
}

}  // namespace
}  // namespace apo::parts::test
