// The faster button's refusals, and the game clock's step under warp.

#include <gtest/gtest.h>

#include <cmath>

#include "scenes/flight_scene/time_warp.h"

namespace apo::game::flight {
namespace {

// Checks the warp rules as plain functions, with no scene or engine. AccelerateRefusal turns a
// filled-in WarpCheck into a refusal text or nothing, WarpAllowed answers yes or no for the
// button's colour, and GameTimeStep turns a frame's duration and a rate into game seconds.
TEST(TimeWarp, FasterButtonRefusals) {
    struct Case {
        const char* name;
        WarpCheck check;
        const char* refusal;  // nullptr: allowed
    };
    auto at = [](double height, bool surface, double speed) {
        WarpCheck c;
        c.mainVesselHeight = height;
        // The limit is in kilometres but the height in metres: 25 means 25000, which the 25001 row
        // just clears.
        c.minTimewarpHeightKm = 25;
        c.hasMainVessel = true;
        c.onSurface = surface;
        c.speed = speed;
        return c;
    };
    WarpCheck burningOnGround = at(4, true, 0);
    burningOnGround.throttleOn = true;
    burningOnGround.throttleRaw = 0.65f;
    burningOnGround.engineOn = true;
    // A burn needs the throttle on, the lever above zero and an engine on; this copy and the next
    // each take away one of them.
    WarpCheck idleEngines = burningOnGround;
    idleEngines.throttleRaw = 0;
    WarpCheck throttleOff = burningOnGround;
    throttleOff.throttleOn = false;
    WarpCheck lowButWarping = at(1000, false, 300);
    lowButWarping.timeWarping = true;
    WarpCheck moon = at(1000, false, 300);
    moon.minTimewarpHeightKm = 5;
    // Rolling and burning at 4 m are also below the 25 km limit, yet get their own texts: on the
    // surface the height refusal does not apply.
    const Case cases[] = {
        {"parked on the pad", at(4, true, 0), nullptr},
        {"hovering", at(1000, false, 0), "25km以下的高度不能改变时间速率"},
        {"rolling on the ground", at(4, true, 0.05), "在曲面上移动时无法改变时间速率"},
        {"burning on the ground", burningOnGround, "加速时无法改变时间速率"},
        {"engines on, lever at zero", idleEngines, nullptr},
        {"engines on, throttle off", throttleOff, nullptr},
        {"high up", at(25001, false, 2000), nullptr},
        {"low while already warping", lowButWarping, nullptr},
        {"another body's limit", moon, "5km以下的高度不能改变时间速率"},
    };
    for (const Case& c : cases) {
        const auto refusal = AccelerateRefusal(c.check);
        if (c.refusal)
            EXPECT_EQ(refusal.value_or("(allowed)"), c.refusal) << c.name;
        else
            EXPECT_FALSE(refusal.has_value()) << c.name << ": " << *refusal;
    }
}

TEST(TimeWarp, GameClockStepIsCappedAfterAStall) {
    // The step passes through float, so exact equality needs the same rounding in the expected
    // value.
    EXPECT_DOUBLE_EQ(GameTimeStep(1.0 / 60, 1), double(float(1.0 / 60)));
    EXPECT_NEAR(GameTimeStep(1.0 / 60, 1000), 1000.0 / 60, 1e-3);
    // A quarter-second stall at the top rate is not seven hours of game time.
    EXPECT_NEAR(GameTimeStep(0.25, 100000), kMaxGameFrameTime * 100000, 1);
    EXPECT_EQ(GameTimeStep(-1, 1000), 0);
    EXPECT_EQ(GameTimeStep(std::nan(""), 1000), 0);
}

TEST(TimeWarp, RatesStartAtRealTimeAndRise) {
    const auto rates = DefaultWarpSpeeds();
    // Guards front() and makes sure the loop has a pair to compare.
    ASSERT_GE(rates.size(), 2u);
    EXPECT_EQ(rates.front(), 1);
    for (std::size_t i = 1; i < rates.size(); ++i) EXPECT_GT(rates[i], rates[i - 1]);
}

TEST(TimeWarp, ButtonColourSaysWhetherWarpMayStart) {
    WarpCheck c;
    c.minTimewarpHeightKm = 25;
    c.hasMainVessel = true;
    c.mainVesselHeight = 4;
    c.onSurface = true;
    // The colour still allows 0.05, a speed at which AccelerateRefusal refuses, so the two use
    // different bounds.
    c.speed = 0.05;
    EXPECT_TRUE(WarpAllowed(c));
    c.speed = 0.1;
    EXPECT_FALSE(WarpAllowed(c));
    // Above the limit, the surface flag and speed left over from before no longer matter.
    c.mainVesselHeight = 26000;
    EXPECT_TRUE(WarpAllowed(c));
}

}  // namespace
}  // namespace apo::game::flight
