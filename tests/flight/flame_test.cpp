/*
 * Checks the random flame scale: draws stay between min and max and come close to both ends in x,
 * a call with true repeats the last draw, and fresh objects start with the same one.
 */
#include "parts/flame_randomizer.h"

#include <gtest/gtest.h>

namespace apo::parts {
namespace {

TEST(FlameRandomizer, EveryDrawLiesInTheBoxAndTheBoxIsCovered) {
    FlameRandomizer flame;
    flame.min = {0.5f, 2.0f};
    flame.max = {1.5f, 3.0f};
    // Both start outside the range on the far side, so the first draw replaces them.
    float lowX = 10, highX = -10;
    for (int frame = 0; frame < 2000; ++frame) {
        const engine::Vec2 s = flame.NextScale(false);
        ASSERT_GE(s.x, 0.5f);
        ASSERT_LE(s.x, 1.5f);
        ASSERT_GE(s.y, 2.0f);
        ASSERT_LE(s.y, 3.0f);
        lowX = std::min(lowX, s.x);
        highX = std::max(highX, s.x);
    }
    // A flicker that never reaches the ends of its range would look stuck.
    EXPECT_LT(lowX, 0.52f);
    EXPECT_GT(highX, 1.48f);
}

TEST(FlameRandomizer, HoldsStillUnderTheMapAndRepeatsRunToRun) {
    FlameRandomizer a, b;
    const engine::Vec2 first = a.NextScale(false);
    EXPECT_EQ(a.NextScale(true), first);
    EXPECT_EQ(a.Scale(), first);
    // a has already drawn by now, so equality also shows that instances share no generator state.
    EXPECT_EQ(b.NextScale(false), first);
    FlameRandomizer swapped;
    // With min above max, x must still land between 1 and 2.
    swapped.min = {2, 2};
    swapped.max = {1, 1};
    const engine::Vec2 s = swapped.NextScale(false);
    EXPECT_GE(s.x, 1.0f);
    EXPECT_LE(s.x, 2.0f);
}

}  // namespace
}  // namespace apo::parts
