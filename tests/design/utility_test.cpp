/*
 * Pins the numeric and text helpers of the design code with tables of inputs and exact results.
 * The cases sit on the edges where a rewrite would drift: ties in rounding, intervals that barely
 * touch, reversed end points and positive y at the top of the screen.
 */
#include "design/utility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace apo::design {
namespace {

using engine::Vec2;
using engine::Vec3;

TEST(Utility, RoundToHalfSendsExactHalvesToEven) {
    struct Case {
        float in, out;
    };
    // The results match doubling, rounding to the nearest even integer and halving: 1.25 doubles
    // to 2.5, goes to 2 and gives 1, while 1.75 doubles to 3.5, goes to 4 and gives 2. A result of
    // -0 would also pass, as it compares equal to 0.
    for (const Case& c : {Case{0.25f, 0}, Case{0.75f, 1}, Case{-0.25f, 0}, Case{-0.75f, -1},
                          Case{1.3f, 1.5f}, Case{1.25f, 1}, Case{1.75f, 2}, Case{-1.25f, -1},
                          Case{0.5f, 0.5f}, Case{0.2f, 0}, Case{-0.26f, -0.5f}, Case{2.24f, 2}}) {
        EXPECT_EQ(Utility::RoundToHalf(c.in), c.out) << c.in;
    }
    const Vec2 v = Utility::RoundToHalf(Vec2{0.75f, -0.25f});
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 0);
}

TEST(Utility, ExtentsOverlapOnlyBeyondTheTolerance) {
    struct Case {
        float a1, a2, b1, b2;
        bool overlap;
    };
    // An overlap of 0.02 counts and one of 0.005 does not, so the tolerance lies between them. The
    // pair 1, 0 shows that ends may come in either order.
    for (const Case& c : {Case{0, 1, 1, 2, false}, Case{0, 1, 0.98f, 1.98f, true},
                          Case{0, 1, 0.995f, 1.995f, false}, Case{1, 0, 2, 0.5f, true},
                          Case{0, 1, -1, 0.005f, false}, Case{0, 1, 0.2f, 0.3f, true}}) {
        EXPECT_EQ(Utility::LineOverlaps(c.a1, c.a2, c.b1, c.b2), c.overlap)
            << c.a1 << " " << c.a2 << " " << c.b1 << " " << c.b2;
    }
}

TEST(Utility, SharedLengthIsRoundedToHalves) {
    EXPECT_EQ(Utility::Overlap(0, 2, 1.8f, 4), 0);
    EXPECT_EQ(Utility::Overlap(0, 2, 1.5f, 4), 0.5f);
    EXPECT_EQ(Utility::Overlap(2, 0, 4, 1.5f), 0.5f);
    // A negative result is the gap between the extents: 1 - 2 = -1. Extents that only touch give
    // 0.
    EXPECT_EQ(Utility::Overlap(0, 1, 2, 3), -1);
    EXPECT_EQ(Utility::Overlap(0, 1, 1, 3), 0);
}

TEST(Utility, RangesWithAndWithoutBorders) {
    EXPECT_TRUE(Utility::IsInsideRange(1, 1, 0, true));
    EXPECT_FALSE(Utility::IsInsideRange(1, 1, 0, false));
    // The last argument widens the range, here down to -0.2, which admits -0.1 but not -0.3.
    EXPECT_TRUE(Utility::IsInsideRange(-0.1f, 0, 1, true, 0.2f));
    EXPECT_FALSE(Utility::IsInsideRange(-0.3f, 0, 1, true, 0.2f));
}

TEST(Utility, TextLinesAndSlashes) {
    // A slash ends a line and an ampersand stands for a literal slash, so only slashes add to the
    // line count.
    EXPECT_EQ(Utility::SplitLines("质量: 1t/推力&升力/"), "质量: 1t\r\n推力/升力\r\n");
    EXPECT_EQ(Utility::GetLinesCount("a/b&c/"), 2);
    EXPECT_EQ(Utility::GetLinesCount(""), 0);
}

TEST(Utility, DepthProjectionKeepsTheSightLine) {
    const Vec3 camera{2, 3, -10};
    // Depth is measured from the camera, not from z = 0. The point is 10 away, so depth 5 halves
    // its offset: x = 2 + 2 * 0.5 = 3 and y = 3 + 4 * 0.5 = 5.
    const Vec2 p = Utility::ToDepth({4, 7, 0}, 5, camera);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 5);
}

// A pixel on the screen's top edge at depth d lies d * tan(fov / 2) above the view axis.
TEST(Utility, CameraRelativePositionMatchesThePinhole) {
    for (float fov : {30.0f, 60.0f, 90.0f}) {
        const Vec3 top = Utility::CameraRelativePosition(fov, {960, 1080, 10}, 1920, 1080);
        EXPECT_NEAR(top.x, 0, 1e-5);
        // Dividing by 360 halves the angle and turns degrees into radians in one step; at 90
        // degrees the height is 10 * tan(45°) = 10.
        EXPECT_NEAR(top.y, 10 * std::tan(fov * M_PI / 360), 1e-4) << fov;
        EXPECT_EQ(top.z, 10);
    }
}

}  // namespace
}  // namespace apo::design
