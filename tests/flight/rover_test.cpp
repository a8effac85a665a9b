// Rover wheels: the stock rover drives along the ground from the turn controls, brakes to a stop
// when they are let go, and a wheel that is off still brakes, only more gently.

#include <gtest/gtest.h>

#include <cmath>

#include "flight/vessel_lifecycle.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "parts/wheel_module.h"
#include "platform/physics/body.h"
#include "texts/message_table.h"

namespace apo::parts::test {
namespace {

// Drives the stock rover on the ground and checks its wheels' drive and brakes. RoverWorld
// launches the craft and gathers its wheel modules; one test switches them on by tapping, steers
// through the world's turn input and measures distance as an arc round the planet, while the other
// calls a wheel's Drive directly.
struct RoverWorld {
    // Must stay declared before world, which is built from it and is destroyed first.
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    std::unique_ptr<FlightWorld> world =
        LaunchOrFail(*system, StockParts(), StockDesign("rover.json"));
    std::vector<WheelModule*> wheels;

    RoverWorld() {
        for (Part* p : world->GetFleet().MainVessel()->partsManager.parts)
            if (auto* w = p->GetModule<WheelModule>()) wheels.push_back(w);
        // ASSERT macros cannot be used in a constructor, so the failure is only recorded and each
        // test checks the count again before indexing.
        if (wheels.size() != 2) ADD_FAILURE() << "the rover has " << wheels.size() << " wheels";
    }
    VesselFlight& Main() const { return *world->MainFlight(); }
    // Metres along the ground from the start angle.
    double Along(double startAngle) const {
        const orbits::Double3 p = Main().GetGlobalPosition();
        // Driving right lowers the angle, hence the minus sign: a fall of 0.001 rad at a radius of
        // 100000 m is +100 m.
        return (std::atan2(p.y, p.x) - startAngle) * -p.magnitude2d();
    }
    double Speed() const { return Main().GetGlobalVelocity().magnitude2d(); }
};

TEST(Rover, DrivesAHundredMetresAndBrakesToAStop) {
    RoverWorld r;
    if (r.wheels.size() != 2) return;
    for (int i = 0; i < 100; ++i) r.world->Step();  // settle on the ground
    for (WheelModule* w : r.wheels) w->part->UsePart();
    ASSERT_TRUE(r.wheels[0]->on.boolValue) << r.world->messages.back();
    EXPECT_EQ(r.world->messages.back(), texts::MessageTable::Default().Get("wheel.on"));
    const orbits::Double3 start = r.Main().GetGlobalPosition();
    const double startAngle = std::atan2(start.y, start.x);
    r.world->input.turnAxis = 1;  // right
    int steps = 0;
    // Gives up after 120 s at 50 steps a second, so a stuck rover fails instead of hanging.
    while (r.Along(startAngle) < 100 && steps < 50 * 120) {
        r.world->Step();
        ++steps;
    }
    EXPECT_GE(r.Along(startAngle), 100) << "after " << steps * 0.02 << " s";
    const double top = r.Speed();
    EXPECT_GT(top, 2);
    r.world->input.turnAxis = 0;
    int braking = 0;
    while (r.Speed() > 0.05 && braking < 50 * 30) {
        r.world->Step();
        ++braking;
    }
    EXPECT_LT(r.Speed(), 0.05) << "from " << top << " m/s";
    EXPECT_LT(braking * 0.02, 20) << "seconds to stop from " << top << " m/s";
    std::cout << "rover: 100 m in " << steps * 0.02 << " s at up to " << top << " m/s; stopped in "
              << braking * 0.02 << " s\n";
    EXPECT_TRUE(r.Main().OnSurface());
}

TEST(Rover, AWheelThatIsOffBrakesAtAFifthOfTheRate) {
    RoverWorld r;
    if (r.wheels.size() != 2) return;
    WheelModule& w = *r.wheels[0];
    for (bool on : {true, false}) {
        w.on.boolValue = on;
        // Fast enough that braking for one step should not reach zero and cut the measured loss
        // short.
        w.wheel.angularVelocity = 500;
        w.Drive(0, 0.02f);
        const float braked = 500 - w.wheel.angularVelocity;
        // With no input a wheel loses a quarter of power * time when on and a twentieth when off:
        // for a power of 1000, 5 against 1.
        EXPECT_NEAR(braked, w.wheel.power * 0.02f * (on ? 0.25f : 0.05f), 1e-3) << on;
    }
}

}  // namespace
}  // namespace apo::parts::test
