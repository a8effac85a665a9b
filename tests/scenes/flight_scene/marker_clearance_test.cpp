// The velocity arrow's slide along the screen's edge away from controls, checked against the
// outline it must stay on and the squares it must keep clear of.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenes/flight_scene/marker_clearance.h"

namespace apo::game::flight {
namespace {

bool OnOutline(Vec2 p, Vec2 centre, Vec2 half) {
    const float dx = std::fabs(p.x - centre.x), dy = std::fabs(p.y - centre.y);
    const bool onSide = std::fabs(dx - half.x) < 0.01f && dy <= half.y + 0.01f;
    const bool onTop = std::fabs(dy - half.y) < 0.01f && dx <= half.x + 0.01f;
    return onSide || onTop;
}

bool Meets(Vec2 p, float r, const PixelRect& b) {
    return p.x - r < b.max.x && b.min.x < p.x + r && p.y - r < b.max.y && b.min.y < p.y + r;
}

TEST(MarkerClearance, SlidesAlongTheEdgeToTheNearestClearSpot) {
    // A 720x1280 portrait screen, the arrow's outline 300 by 560 about the middle.
    const Vec2 centre{360, 640}, half{300, 560};
    const float radius = 26;
    const PixelRect menu{{285, 1170}, {435, 1240}};     // the button in the top middle
    const PixelRect readout{{445, 1100}, {700, 1260}};  // the readout at the top right
    struct Case {
        const char* what;
        Vec2 spot;
        std::vector<PixelRect> taken;
        bool moves;
        float expectX;  // where it ends along the top, when it moves (-1: anywhere clear)
    };
    const Case cases[] = {
        {"nothing in the way", {360, 1200}, {}, false, 360},
        {"clear beside the menu", {200, 1200}, {menu, readout}, false, 200},
        {"straight up under the menu: to its left, the nearer clear side",
         {370, 1200},
         {menu, readout},
         true,
         285 - radius},
        {"over the readout digits: round the corner, nearer than past the menu",
         {600, 1200},
         {menu, readout},
         true,
         -1},
        {"on the right side, under the readout", {660, 1150}, {readout}, true, -1},
    };
    for (const Case& c : cases) {
        const Vec2 p = ClearMarkerSpot(c.spot, centre, half, radius, c.taken);
        EXPECT_TRUE(OnOutline(p, centre, half)) << c.what << ": " << p.x << " " << p.y;
        for (const PixelRect& b : c.taken) EXPECT_FALSE(Meets(p, radius, b)) << c.what;
        if (!c.moves) {
            EXPECT_FLOAT_EQ(p.x, c.spot.x) << c.what;
            EXPECT_FLOAT_EQ(p.y, c.spot.y) << c.what;
        } else if (c.expectX >= 0) {
            EXPECT_NEAR(p.x, c.expectX, radius / 4 + 0.01f) << c.what;
            EXPECT_FLOAT_EQ(p.y, 1200) << c.what;
        }
    }
}

TEST(MarkerClearance, StaysPutWhenNothingIsClearOrTheInputIsBad) {
    const Vec2 centre{360, 640}, half{300, 560};
    const std::vector<PixelRect> everything{{{-100, -100}, {900, 1400}}};
    const Vec2 spot{360, 1200};
    const Vec2 p = ClearMarkerSpot(spot, centre, half, 26, everything);
    EXPECT_FLOAT_EQ(p.x, spot.x);
    EXPECT_FLOAT_EQ(p.y, spot.y);
    const Vec2 nan{std::nanf(""), 3};
    EXPECT_TRUE(std::isnan(ClearMarkerSpot(nan, centre, half, 26, everything).x));
    const Vec2 q = ClearMarkerSpot(spot, centre, {0, 0}, 26, everything);
    EXPECT_FLOAT_EQ(q.y, spot.y);
}

}  // namespace
}  // namespace apo::game::flight
