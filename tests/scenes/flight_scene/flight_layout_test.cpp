// Interface layout and camera rules against worked values and independent geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenes/flight_scene/flight_camera.h"
#include "scenes/flight_scene/flight_hud.h"

namespace apo::game::flight {
namespace {

using Type = parts::Resource::Type;

TEST(FlightLayout, FuelIconsStackSolidFuelThenFuelThenPower) {
    // Groups given out of order: the column stacks up from the corner solid fuel (boosters),
    // then fuel, then power, so that it reads from the top power, fuel, solid fuel; a label's
    // gap before each new kind and each label above the last icon of its kind.
    struct Case {
        std::vector<Type> groups;
        // Indices into groups, from the bottom of the column up; groups of one kind keep the order
        // they were given in.
        std::vector<std::size_t> order;
        std::vector<float> y;
        float fuelLabel, solidLabel, powerLabel;  // below 0: not shown
    };
    const Case cases[] = {
        // Two fuel groups and one power group: 0.08, 0.40, 0.96; labels at 0.68 and 1.24.
        {{Type::Power, Type::Fuel, Type::Fuel}, {1, 2, 0}, {0.08f, 0.40f, 0.96f}, 0.68f, -1, 1.24f},
        {{Type::Power, Type::Fuel, Type::SolidFuel, Type::Fuel},
         {2, 1, 3, 0},
         {0.08f, 0.64f, 0.96f, 1.52f},
         1.24f,
         0.36f,
         1.80f},
        {{Type::Fuel, Type::SolidFuel}, {1, 0}, {0.08f, 0.64f}, 0.92f, 0.36f, -1},
        // Boosters alone start the column; two of them share one label.
        {{Type::SolidFuel, Type::SolidFuel}, {0, 1}, {0.08f, 0.40f}, -1, 0.68f, -1},
        {{Type::SolidFuel, Type::Power}, {0, 1}, {0.08f, 0.64f}, -1, 0.36f, 0.92f},
        {{}, {}, {}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        const auto layout = LayOutFuelIcons(c.groups);
        // The sizes must match before the loop below indexes the icons by the expected order.
        ASSERT_EQ(layout.icons.size(), c.order.size());
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(layout.icons[i].group, c.order[i]) << i;
            EXPECT_EQ(layout.icons[i].type, c.groups[c.order[i]]) << i;
            EXPECT_NEAR(layout.icons[i].y, c.y[i], 1e-6) << i;
        }
        // A negative expected height stands for a hidden label, whose height is then left
        // unchecked.
        EXPECT_EQ(layout.fuelLabelShown, c.fuelLabel >= 0);
        if (c.fuelLabel >= 0) EXPECT_NEAR(layout.fuelLabelY, c.fuelLabel, 1e-6);
        EXPECT_EQ(layout.solidFuelLabelShown, c.solidLabel >= 0);
        if (c.solidLabel >= 0) EXPECT_NEAR(layout.solidFuelLabelY, c.solidLabel, 1e-6);
        EXPECT_EQ(layout.powerLabelShown, c.powerLabel >= 0);
        if (c.powerLabel >= 0) EXPECT_NEAR(layout.powerLabelY, c.powerLabel, 1e-6);
    }
}

// The first button shown sits at -290, the next one 54 lower at -344, and the warp counter 52
// below the last one: -344 - 52 = -396. With no button the counter moves up to -288.
TEST(FlightLayout, ContextColumn) {
    struct Case {
        bool sw, recover, destroy;
        // A button that is not shown is expected at 100.
        float switchY, recoverY, destroyY, counterY;
    };
    const Case cases[] = {
        {true, false, true, -290, 100, -344, -396},
        {false, true, false, 100, -290, 100, -342},
        {false, false, false, 100, 100, 100, -288},
    };
    for (const Case& c : cases) {
        const auto l = LayOutVesselButtons(c.sw, c.recover, c.destroy);
        EXPECT_EQ(l.switchY, c.switchY);
        EXPECT_EQ(l.recoverY, c.recoverY);
        EXPECT_EQ(l.destroyY, c.destroyY);
        EXPECT_EQ(l.warpCounter.x, 4.5f);
        EXPECT_EQ(l.warpCounter.y, c.counterY);
    }
}

TEST(FlightCamera, FarViewThresholdFollowsHeight) {
    struct Case {
        double height;
        float distance;
        bool far;
    };
    // The same distance of 6000 is far at height 600000 and near at 400000, where 100001 is far
    // again. At exactly 500000, a distance of 5001 still counts as near.
    const Case cases[] = {{600000, 6000, true},
                          {400000, 6000, false},
                          {400000, 100001, true},
                          {0, 23, false},
                          {500000, 5001, false}};
    // The function takes the distance first, while the table lists the height first.
    for (const Case& c : cases) EXPECT_EQ(UseFarView(c.distance, c.height), c.far) << c.height;
}

TEST(FlightCamera, PositionsAndListener) {
    // The expected values count the third argument twice and the last one once: 10 + 2 * 0.5 + 3 =
    // 14 and 20 - 2 * 1 + 4 = 22. The distance becomes a negative z.
    const Vec3 near = NearCameraPosition({10, 20}, 23, {0.5f, -1}, {3, 4});
    EXPECT_EQ(near.x, 14);
    EXPECT_EQ(near.y, 22);
    EXPECT_EQ(near.z, -23);
    // Far view: offset and point are summed in double before scaling.
    const Vec3 far = FarCameraPosition({-1000, 316000, 0}, {0.25f, -0.5f}, 6000);
    // The scale is 1/10000: (-1000 + 0.25) / 10000 = -0.099975. The offset moves x by only
    // 0.000025, which the tolerance of 1e-6 is tight enough to notice.
    EXPECT_NEAR(far.x, -0.099975f, 1e-6);
    EXPECT_NEAR(far.y, 31.59995f, 1e-4);
    EXPECT_NEAR(far.z, -0.6f, 1e-6);
    EXPECT_EQ(ListenerPosition({1, 2}, 23, false).z, -23);
    // With the flag set the listener stays at least 1000 back, so 23 becomes 1000 while 5000 is
    // kept.
    EXPECT_EQ(ListenerPosition({1, 2}, 23, true).z, -1000);
    EXPECT_EQ(ListenerPosition({1, 2}, 5000, true).z, -5000);
}

TEST(FlightCamera, FieldOfViewNarrowsInLandscape) {
    EXPECT_FLOAT_EQ(FieldOfView({720, 1280}), 60);
    // A square screen counts as portrait; the landscape formula would give 64.5 here.
    EXPECT_FLOAT_EQ(FieldOfView({1000, 1000}), 60);
    EXPECT_NEAR(FieldOfView({1280, 720}), 60 * 720.0 / 1280 * 1.075, 1e-4);
}

TEST(FlightCamera, RollTakesTheShortWayAndSettles) {
    // Below the limit given last the target is the angle less 90 degrees; above it the target is
    // 0.
    EXPECT_EQ(CameraTargetAngle(120, 1000, 15750), 30);
    EXPECT_EQ(CameraTargetAngle(120, 20000, 15750), 0);
    struct Case {
        float from, to;
    };
    const Case cases[] = {{350, 10}, {10, 350}, {-170, 170}, {0, 90}, {45, 45}};
    for (const Case& c : cases) {
        // Both live outside the step loop, so each step continues from the roll and velocity the
        // last one left.
        float roll = c.from, velocity = 0;
        float farthest = 0;
        // The signed short way between the two angles.
        const float way = std::remainder(c.to - c.from, 360.0f);
        // 180 steps of 1/60 second give the roll three seconds to settle.
        for (int i = 0; i < 180; ++i) {
            roll = SmoothDampAngle(roll, c.to, velocity, kCameraRollSmoothTime, 1 / 60.0f);
            farthest = std::max(farthest, std::fabs(std::remainder(roll - c.from, 360.0f)));
        }
        // The difference is taken modulo 360 because the roll may end a full turn away from the
        // target, such as 370 for 10.
        EXPECT_NEAR(std::remainder(roll - c.to, 360.0f), 0, 0.05f) << c.from << " -> " << c.to;
        // From 350 to 10 the short way is 20 degrees, so a turn through the other 340 would be
        // caught as it passed 180. The small margin also rules out overshooting the target.
        EXPECT_LE(farthest, std::fabs(way) + 0.01f) << "went the long way";
    }
}

TEST(FlightCamera, CameraSpaceRoundTrip) {
    const Vec2 screen{720, 1280};
    for (Vec2 pixel : {Vec2{0, 0}, Vec2{360, 640}, Vec2{719, 100}, Vec2{20, 1279}}) {
        // The point is taken at depth 1, the depth at which its x and y alone lead back to the
        // pixel.
        const Vec3 p = CameraRelativePosition(pixel, 1, screen, 60);
        const Vec2 back = PixelOfCameraPoint({p.x, p.y}, screen, 60);
        EXPECT_NEAR(back.x, pixel.x, 1e-3);
        EXPECT_NEAR(back.y, pixel.y, 1e-3);
    }
    // Depth scales the point.
    EXPECT_NEAR(CameraRelativePosition({0, 0}, 2, screen, 60).x,
                2 * CameraRelativePosition({0, 0}, 1, screen, 60).x, 1e-6);
}

TEST(FlightCamera, VelocityArrowSitsOnTheEdgeRectangle) {
    const Vec2 screen{720, 1280};
    // A speed of about 1.96 is too slow for an arrow; the next line shows that the last argument
    // hides it at any speed.
    EXPECT_FALSE(PlaceVelocityMarker({1.9f, 0.5f}, screen, 60, false).shown);
    EXPECT_FALSE(PlaceVelocityMarker({100, 0}, screen, 60, true).shown);
    // Pixel {0, 0} has negative x and y in camera space, so -c.x and -c.y are the half width and
    // half height of the view at depth 1.
    const Vec3 c = CameraRelativePosition({0, 0}, 1, screen, 60);
    const float m = 720.0f / 1280 * 1.77f;
    // The margins are about 0.02 at the sides and 0.1 at the top and bottom, worked out here apart
    // from the function under test.
    const float maxX = -c.x - 0.02f * m, maxY = -c.y - 0.1f * m;
    for (Vec2 v : {Vec2{100, 0}, Vec2{0, 100}, Vec2{-30, 40}, Vec2{5, -300}, Vec2{-2000, -10}}) {
        const auto marker = PlaceVelocityMarker(v, screen, 60, false);
        ASSERT_TRUE(marker.shown);
        const Vec2 p = marker.position;
        // Along v, and on the rectangle: one coordinate at its limit, the other within.
        EXPECT_NEAR(p.x * v.y - p.y * v.x, 0, 1e-3f * std::hypot(v.x, v.y));
        // The cross product above is also zero for an arrow on the opposite side of the centre;
        // the positive dot product excludes that.
        EXPECT_GT(p.x * v.x + p.y * v.y, 0);
        const bool onSide =
            std::fabs(std::fabs(p.x) - maxX) < 1e-4f && std::fabs(p.y) <= maxY + 1e-4f;
        const bool onTop =
            std::fabs(std::fabs(p.y) - maxY) < 1e-4f && std::fabs(p.x) <= maxX + 1e-4f;
        EXPECT_TRUE(onSide || onTop) << v.x << "," << v.y;
        // Zero rotation is a velocity straight up, so {100, 0} gives -90. The angle is not
        // wrapped: {-2000, -10} gives about -269.7.
        EXPECT_NEAR(marker.rotationDeg, std::atan2(v.y, v.x) * 57.29578f - 90, 1e-3f);
    }
}

}  // namespace
}  // namespace apo::game::flight
