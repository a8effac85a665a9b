// Framing the craft between the on-screen controls, checked through the real pinhole camera: the
// craft's box, projected with the distance and shift the framing chose, lies in the free band
// the controls leave, on portrait and landscape screens, upright and turned.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/camera.h"
#include "scenes/flight_scene/craft_framing.h"
#include "scenes/flight_scene/flight_camera.h"

namespace apo::game::flight {
namespace {

TEST(CraftFraming, TheFreeBandIsTheTallestGapBetweenControlsCrossingTheColumn) {
    struct Case {
        const char* what;
        Vec2 screen;
        std::vector<PixelRect> controls;
        float halfWidth;
        float bottom, top;
    };
    const float m = 10;
    const Case cases[] = {
        {"no controls", {720, 1280}, {}, 50, m, 1280 - m},
        // A menu button over the middle of the top edge, buttons in the corners beside it.
        {"menu on top",
         {1280, 720},
         {{{565, 630}, {715, 700}}, {{15, 630}, {225, 700}}, {{985, 25}, {1105, 145}}},
         80,
         m,
         630 - m},
        // A wider column meets the corner button too: the gap above it is the taller one.
        {"wide column",
         {1280, 720},
         {{{565, 630}, {715, 700}}, {{900, 25}, {1105, 145}}},
         300,
         145 + m,
         630 - m},
        // Overlapping controls merge; the tallest of two gaps wins.
        {"two gaps",
         {400, 1000},
         {{{150, 600}, {250, 700}}, {{180, 650}, {220, 760}}, {{100, 100}, {300, 200}}},
         50,
         200 + m,
         600 - m},
        {"beside the column only", {720, 1280}, {{{0, 0}, {200, 1280}}}, 50, m, 1280 - m},
        // Nothing left free: the middle of the screen.
        {"covered", {720, 1280}, {{{0, 0}, {720, 1280}}}, 50, 640, 640},
    };
    for (const Case& c : cases) {
        const FreeView free = FreeViewBand(c.controls, c.screen, c.halfWidth, m);
        EXPECT_FLOAT_EQ(free.bottom, c.bottom) << c.what;
        EXPECT_FLOAT_EQ(free.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(free.left, std::max(0.0f, std::floor(c.screen.x / 2) - c.halfWidth))
            << c.what;
    }
}

// The craft's box corners (its own frame about the centre of mass) as the camera draws them.
struct Drawn {
    float left, right, bottom, top;
    Vec2 centreOfMass;
};
Drawn Project(const CraftReach& reach, float bodyAngle, float roll, Vec2 screen, float distance,
              Vec2 shift) {
    render::Camera camera;
    camera.viewport = screen;
    camera.fieldOfView = FieldOfView(screen);
    camera.roll = roll;
    const Vec2 com{1000, -250};  // anywhere in the scene
    camera.position = NearCameraPosition(com + shift, distance, {0, 0}, {0, 0});
    Drawn d{1e9f, -1e9f, 1e9f, -1e9f, {}};
    const Vec2 corners[] = {{-reach.left, -reach.down},
                            {reach.right, -reach.down},
                            {reach.right, reach.up},
                            {-reach.left, reach.up}};
    for (Vec2 c : corners) {
        const Vec2 w = com + RotateDeg(c, bodyAngle);
        const Vec3 s = camera.WorldToScreen({w.x, w.y, 0});
        d.left = std::min(d.left, s.x);
        d.right = std::max(d.right, s.x);
        d.bottom = std::min(d.bottom, s.y);
        d.top = std::max(d.top, s.y);
    }
    const Vec3 c = camera.WorldToScreen({com.x, com.y, 0});
    d.centreOfMass = {c.x, c.y};
    return d;
}

TEST(CraftFraming, TheDrawnCraftLiesInTheFreeBand) {
    struct Case {
        const char* what;
        Vec2 screen;
        CraftReach reach;
        float bodyAngle, roll;
        FreeView free;
        bool movesFromTheCentre;
    };
    const Case cases[] = {
        // A tall rocket in landscape, the menu button above it: moved down, not zoomed.
        {"tall in landscape", {1280, 720}, {2, 2, 3.7f, 6.8f}, 0, 0, {560, 720, 16, 614}, true},
        // Taller than the band at the usual distance: the launch zooms out.
        {"very tall", {1280, 720}, {2, 2, 6, 14}, 0, 0, {560, 720, 16, 614}, true},
        // Small and central in portrait: left where it was.
        {"rover", {720, 1280}, {1.6f, 1.6f, 0.5f, 1}, 0, 0, {200, 520, 16, 1174}, false},
        // Turned on its side, under a rolled camera: the turned box is what must fit.
        {"turned", {1280, 720}, {1, 1, 2, 9}, 70, 25, {400, 880, 16, 500}, true},
    };
    for (const Case& c : cases) {
        const float fov = FieldOfView(c.screen);
        const float angle = c.bodyAngle - c.roll;
        // The launch distance fits the upright box in the band.
        const float d = FramingDistance(c.reach, c.free, c.screen, fov, 23);
        const float height = c.reach.up + c.reach.down;
        const float perPixel = MetresPerPixel(d, c.screen, fov);
        EXPECT_LE(height / perPixel, c.free.Height() + 0.01f) << c.what;
        const float at23 = MetresPerPixel(23, c.screen, fov);
        EXPECT_LE((c.reach.left + c.reach.right) / perPixel, c.free.Width() + 0.01f) << c.what;
        if (height / at23 <= c.free.Height() &&
            (c.reach.left + c.reach.right) / at23 <= c.free.Width())
            EXPECT_FLOAT_EQ(d, 23) << c.what << ": it fits, so the distance stays";
        else
            EXPECT_GT(d, 23) << c.what;
        // At that distance the turned craft is shifted into the band wherever it fits there.
        const Vec2 pixel = FramingPixel(c.reach, c.free, angle, perPixel, c.screen);
        const Vec2 shift = FramingShift(pixel, c.screen, d, fov, c.roll);
        const Drawn drawn = Project(c.reach, c.bodyAngle, c.roll, c.screen, d, shift);
        EXPECT_NEAR(drawn.centreOfMass.x, pixel.x, 0.5f) << c.what;
        EXPECT_NEAR(drawn.centreOfMass.y, pixel.y, 0.5f) << c.what;
        if (drawn.top - drawn.bottom <= c.free.Height()) {
            EXPECT_GE(drawn.bottom, c.free.bottom - 0.5f) << c.what;
            EXPECT_LE(drawn.top, c.free.top + 0.5f) << c.what;
        }
        EXPECT_EQ(std::fabs(pixel.y - std::floor(c.screen.y / 2)) > 0.5f, c.movesFromTheCentre)
            << c.what;
    }
}

TEST(CraftFraming, ACraftTallerThanTheBandIsCentredWithItsCentreOfMassOnScreen) {
    const Vec2 screen{1280, 720};
    const FreeView free{560, 720, 16, 614};
    // Reaching far up from its centre of mass, zoomed in close.
    const CraftReach reach{1, 1, 2, 40};
    const float perPixel = MetresPerPixel(8, screen, FieldOfView(screen));
    const Vec2 pixel = FramingPixel(reach, free, 0, perPixel, screen);
    EXPECT_GE(pixel.y, free.bottom + free.Height() / 4 - 0.01f);
    EXPECT_LE(pixel.y, free.top - free.Height() / 4 + 0.01f);
    // Bad numbers leave the craft at the screen's centre.
    EXPECT_EQ(FramingPixel(reach, free, std::nanf(""), perPixel, screen).y, 360);
    EXPECT_EQ(FramingPixel(reach, free, 0, 0, screen).y, 360);
    const Vec2 none = FramingShift({640, 360}, screen, std::nanf(""), 60, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_FLOAT_EQ(FramingDistance(reach, {0, 0, 0, 0}, screen, 40, 23), 23);
}

}  // namespace
}  // namespace apo::game::flight
