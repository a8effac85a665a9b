// A parachute opens and lets go by the height of its own craft: a dropped capsule low above the
// ground opens fully while the player's craft is high, and not the other way round.

#include <gtest/gtest.h>

#include "flight/vessel_lifecycle.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/parachute_module.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

using State = ParachuteModule::State;

// Two capsules with a chute each, side by side: two craft, the first the player's.
design::BuildSave TwoCapsules() {
    using P = design::BuildSave::PlacedPartSave;
    return Design({P{"PodCapsule", {10, 0}, {}}, P{"Parachute", {10, 1.5f}, {}},
                   P{"PodCapsule", {20, 0}, {}}, P{"Parachute", {20, 1.5f}, {}}});
}

ParachuteModule* ChuteOf(Vessel& v) {
    for (Part* p : v.partsManager.parts)
        if (auto* c = p->GetModule<ParachuteModule>()) return c;
    return nullptr;
}

TEST(Parachute, OpensFullyByItsOwnCraftsHeight) {
    struct Case {
        double mainHeight, otherHeight;
        State expected;  // the other craft's chute after a step
    };
    for (const Case c : {Case{5000, 100, State::Deployed}, Case{100, 1000, State::SemiDeployed}}) {
        SCOPED_TRACE(c.mainHeight);
        auto system = StockSystem();
        auto world = LaunchOrFail(*system, StockParts(), TwoCapsules());
        Fleet& fleet = world->GetFleet();
        ASSERT_EQ(fleet.Vessels().size(), 2u);
        Vessel* main = fleet.MainVessel();
        Vessel* other =
            fleet.Vessels()[0].get() == main ? fleet.Vessels()[1].get() : fleet.Vessels()[0].get();
        world->State().rules.noGravity = true;
        world->State().rules.noDrag = true;
        const double r = system->Find("Earth")->radius;
        world->ReCenterOrigin({0, r + c.mainHeight, 0});
        world->PlaceBodyAt(*main, {0, r + c.mainHeight, 0});
        // Beside it in the scene, at its own height (the ground is far below either way).
        world->PlaceBodyAt(*other, {30, r + c.otherHeight, 0});
        for (Vessel* v : {main, other}) v->Body()->SetLinearVelocity({0, -10});
        ParachuteModule* chute = ChuteOf(*other);
        ASSERT_NE(chute, nullptr);
        chute->DeployParachute(1, true);
        world->Step();
        EXPECT_EQ(chute->GetState(), c.expected);
        EXPECT_EQ(ChuteOf(*main)->GetState(), State::Packed);
    }
}

}  // namespace
}  // namespace apo::parts::test
