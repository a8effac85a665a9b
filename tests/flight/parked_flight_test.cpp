// A craft high above the ground flies out of the broad phase and is back in it in time to meet
// the ground: it neither passes through nor lands any softer than at full speed.

#include <gtest/gtest.h>

#include <string>

#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

struct DiveCase {
    float speed;
};

class ParkedDive : public ::testing::TestWithParam<DiveCase> {};

// Straight down from 8 km (above where the ground chain is made) without gravity or air.
TEST_P(ParkedDive, ParkedHighUpAndCrashesOnTheGround) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("hopper.json"));
    world->State().rules.noGravity = true;
    world->State().rules.noDrag = true;
    Vessel& vessel = *world->GetFleet().Vessels().front();
    const std::size_t parts = vessel.partsManager.parts.size();
    const double R = system->Find("Earth")->radius;
    world->ReCenterOrigin({0, R + 8000, 0});
    world->PlaceBodyAt(vessel, {0, R + 8000, 0});
    const float speed = GetParam().speed;
    vessel.Body()->SetLinearVelocity({0, -speed});
    bool parked = false;
    const int steps = int(8100 / speed / 0.02f) + 50;
    for (int i = 0; i < steps; ++i) {
        world->Step();
        if (world->GetFleet().Vessels().empty()) break;
        parked = parked || world->GetFleet().Vessels().front()->Body()->Parked();
    }
    EXPECT_TRUE(parked);
    // Broken up on the ground: parts lost, and nothing left below it.
    std::size_t left = 0;
    for (const auto& v : world->GetFleet().Vessels()) {
        left += v->partsManager.parts.size();
        const physics::Vec2 p = v->Body()->WorldCenter();
        const double height =
            (world->State().positionOffset + orbits::Double3(p.x, p.y, 0)).magnitude2d() - R;
        EXPECT_GT(height, -2.0) << "a piece went through the ground";
    }
    EXPECT_LT(left, parts);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ParkedDive, ::testing::Values(DiveCase{300}, DiveCase{1500}),
                         [](const auto& info) {
                             return "ms" + std::to_string(int(info.param.speed));
                         });

}  // namespace
}  // namespace apo::parts::test
