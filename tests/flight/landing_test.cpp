// Landing gear. Parachutes: the deployment limits, the automatic full opening low above the
// ground, letting go after landing, and the canopy's drag. Legs: open and close by tap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "flight/drag.h"
#include "flight/flight_pilot.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/landing_leg_module.h"
#include "parts/move_module.h"
#include "parts/parachute_module.h"
#include "parts/part.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

using State = ParachuteModule::State;

// Launches stock designs in a real flight world, taps parts with UsePart as a player would, and
// checks the resulting states, messages and drag. ChuteWorld is the parachute tests' set-up: it
// launches the hopper, picks one parachute and, through Fall, puts the craft at a chosen height
// and speed before the tap. Tests that need several cases build a new ChuteWorld for each, so no
// chute state carries over. The leg test launches the moon lander itself and follows the target
// its move module is given.
struct ChuteWorld {
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    // Members initialise in the order they are declared: the world needs the system, and the
    // vessel reference needs the world, so keep this order.
    std::unique_ptr<FlightWorld> world =
        LaunchOrFail(*system, StockParts(), StockDesign("hopper.json"));
    Vessel& vessel = *world->GetFleet().Vessels().front();
    Part* part = nullptr;
    ParachuteModule* chute = nullptr;

    ChuteWorld() {
        // The search does not stop at the first hit, so the last parachute wins. The part and its
        // module are set together, so tapping `part` acts on `chute`.
        for (Part* p : vessel.partsManager.parts)
            for (const auto& m : p->modules)
                if (auto* c = dynamic_cast<ParachuteModule*>(m.get())) {
                    part = p;
                    chute = c;
                }
        if (!chute) ADD_FAILURE() << "the hopper has no parachute";
    }
    // Moving straight down at `speed` from `height` above the ground, without gravity or air.
    void Fall(double height, float speed) {
        // With both off, the craft keeps the speed it is given, so each limit is met at the number
        // in the case.
        world->State().rules.noGravity = true;
        world->State().rules.noDrag = true;
        const double r = system->Find("Earth")->radius + height;
        world->ReCenterOrigin({0, r, 0});
        world->PlaceBodyAt(vessel, {0, r, 0});
        vessel.Body()->SetLinearVelocity({0, -speed});
        // Runs one step before the caller taps, so the readings used come from the new place and
        // not from the pad. At 250 m/s it costs only 5 m of height.
        world->Step();
    }
};

TEST(Parachute, DeploysOnlyWithinItsLimits) {
    struct Case {
        double height;
        float speed;
        State expected;
        const char* message;
    };
    // The speeds sit on either side of a limit: 250 still opens and 251 does not. At 26000 m the
    // craft is also above 3000 m, yet the vacuum message is the one expected, so that reason takes
    // precedence.
    const Case cases[] = {
        {1000, 2.9f, State::Packed, "移动速度低于3m / s时无法展开降落伞"},
        {1000, 250, State::SemiDeployed, "部署降落伞一半"},
        {1000, 251, State::Packed, "移动速度超过100米时不能部署降落伞 250m/s"},
        {3500, 50, State::Packed, "无法在上面放置降落伞 3000m"},
        {26000, 50, State::Packed, "不能在真空中使用降落伞"},
    };
    for (const Case& c : cases) {
        ChuteWorld w;
        ASSERT_NE(w.chute, nullptr);
        w.Fall(c.height, c.speed);
        // Drops what launch and the first step said, so the last message must come from the tap.
        w.world->messages.clear();
        w.part->UsePart();
        EXPECT_EQ(w.chute->GetState(), c.expected) << c.height << " " << c.speed;
        ASSERT_FALSE(w.world->messages.empty());
        EXPECT_EQ(w.world->messages.back(), c.message);
    }
}

TEST(Parachute, OpensFullyBelow110MetresAndItsCanopyBrakes) {
    ChuteWorld w;
    ASSERT_NE(w.chute, nullptr);
    w.Fall(120, 5);
    w.part->UsePart();
    ASSERT_EQ(w.chute->GetState(), State::SemiDeployed);
    EXPECT_EQ(w.world->messages.back(), "部署降落伞一半");
    // At 5 m/s a step covers 0.1 m, so the 9.5 m from 120 down to 110.5 take about 95 of the 400
    // steps. Stopping half a metre early keeps the check inside the loop above the opening height.
    for (int i = 0; i < 400 && w.world->State().mainVesselTerrainHeight > 110.5; ++i) {
        w.world->Step();
        EXPECT_EQ(w.chute->GetState(), State::SemiDeployed)
            << w.world->State().mainVesselTerrainHeight;
    }
    // Five steps cover the remaining 0.5 m to 110 m.
    for (int i = 0; i < 5; ++i) w.world->Step();
    EXPECT_EQ(w.chute->GetState(), State::Deployed);
    // Once the canopy is open its drag is the template's full drag.
    for (int i = 0; i < 150; ++i) w.world->Step();
    EXPECT_NEAR(w.chute->CanopyDrag(), w.chute->drag * w.chute->dragCurve.Evaluate(2), 1e-4);
    EXPECT_GT(w.chute->CanopyDrag(), 0);
    float area = 0;
    // Only point surfaces are summed, so this also shows that the canopy's drag reaches the part's
    // surfaces once and in full.
    for (const auto& s : CurrentDragSurfaces(*w.part))
        if (s.point) area += s.size;
    EXPECT_NEAR(area, w.chute->CanopyDrag(), 1e-4);
}

TEST(Parachute, LetsGoOnceTheLandedCraftHasStoodStillHalfASecond) {
    ChuteWorld w;
    ASSERT_NE(w.chute, nullptr);
    // Opened low over the pad, it comes down, lands and stands.
    w.Fall(15, 4);
    // Fall switched these off; without them the craft would neither brake nor settle on the
    // ground.
    w.world->State().rules.noGravity = false;
    w.world->State().rules.noDrag = false;
    w.part->UsePart();
    ASSERT_NE(w.chute->GetState(), State::Packed);
    int stillSteps = 0;
    for (int i = 0; i < 1500 && w.chute->GetState() != State::Relased; ++i) {
        w.world->Step();
        // The bound is a squared speed: 0.0025 is 0.05 m/s squared. Any faster step starts the
        // count again, so at release it holds the length of the last unbroken rest.
        stillSteps = w.vessel.Body()->LinearVelocity().SqrLength() > 0.0025f ? 0 : stillSteps + 1;
    }
    EXPECT_EQ(w.chute->GetState(), State::Relased);
    EXPECT_GE(stillSteps, 25);  // more than 0.5 s without moving
    // 25 steps of 0.02 s make the half second; two more are allowed for the step on which the
    // release is noticed.
    EXPECT_LE(stillSteps, 27);
    EXPECT_EQ(w.chute->CanopyDrag(), 0);
}

// A hop as a player flies it: full throttle for a while, throttle cut, the parachute tapped on
// the way down as soon as it may open, fully open by itself near the ground.
TEST(StockHopper, TouchesDownUnderItsParachutesBelow10MetresASecond) {
    for (const double burnSeconds : {8.0, 20.0, 35.0}) {
        SCOPED_TRACE(burnSeconds);
        ChuteWorld w;
        ASSERT_NE(w.chute, nullptr);
        FlightPilot pilot(*w.world, {1, {}, {}});
        pilot.Start();
        VesselFlight* flight = w.world->MainFlight();
        ASSERT_NE(flight, nullptr);
        double touchdown = -1, lastSpeed = 0, highest = 0;
        // Gives up after 600 s of flight; touchdown then stays at -1 and fails the check below.
        for (int i = 0; i < 50 * 600 && touchdown < 0; ++i) {
            const double t = w.world->State().sceneTime;
            if (t >= burnSeconds && w.vessel.throttle.throttleOn)
                SetThrottle(w.vessel, MakeThrottle(false, 1));
            const double height = w.world->State().mainVesselTerrainHeight;
            highest = std::max(highest, height);
            const bool falling = flight->GetGlobalVelocity().y < -3;
            // A refused tap leaves the parachute packed, so it is tried again on every step until
            // the speed and height allow it.
            for (Part* p : w.vessel.partsManager.parts)
                if (auto* c = p->GetModule<ParachuteModule>();
                    c && falling && t > burnSeconds && c->GetState() == State::Packed)
                    p->UsePart();
            // Taken before the step, so touchdown records the speed going into the contact and not
            // what the collision left of it.
            lastSpeed = flight->GetGlobalVelocity().magnitude2d();
            w.world->Step();
            // Contact counts only after the burn, or standing on the pad at the start would pass
            // for a landing.
            if (t > burnSeconds && w.world->TouchesGround(w.vessel)) touchdown = lastSpeed;
        }
        std::printf("hop of %.0f s burn: up to %.0f m, touched down at %.2f m/s\n", burnSeconds,
                    highest, touchdown);
        EXPECT_GT(highest, 100);
        EXPECT_GT(touchdown, 0) << "never came down";
        EXPECT_LT(touchdown, 10);
        EXPECT_EQ(w.world->GetFleet().Vessels().size(), 1u) << "something broke off";
    }
}

TEST(LandingLeg, OpensAndClosesByTapButNotDuringTimeWarp) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("moon_lander.json"));
    LandingLegModule* leg = nullptr;
    Part* legPart = nullptr;
    for (const auto& v : world->GetFleet().Vessels())
        for (Part* p : v->partsManager.parts)
            for (const auto& m : p->modules)
                if (auto* l = dynamic_cast<LandingLegModule*>(m.get())) {
                    leg = l;
                    legPart = p;
                }
    ASSERT_NE(leg, nullptr);
    ASSERT_NE(leg->moveModule, nullptr);
    EXPECT_EQ(leg->moveModule->targetTime.FloatValue(), leg->closed);
    legPart->UsePart();
    EXPECT_EQ(leg->moveModule->targetTime.FloatValue(), leg->open);
    // Sets only the flag, without entering warp mode, so the refusal is tested with the craft left
    // as it is.
    world->State().timeWarping = true;
    world->messages.clear();
    legPart->UsePart();
    // The leg was open, so the refused tap must leave the target there and give the warning for
    // closing.
    EXPECT_EQ(leg->moveModule->targetTime.FloatValue(), leg->open);
    ASSERT_EQ(world->messages.size(), 1u);
    EXPECT_EQ(world->messages[0], leg->onTimeWarpWarningClose);
    world->State().timeWarping = false;
    legPart->UsePart();
    EXPECT_EQ(leg->moveModule->targetTime.FloatValue(), leg->closed);
}

}  // namespace
}  // namespace apo::parts::test
