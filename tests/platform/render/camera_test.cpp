// The pinhole camera against an independent projection written out with similar triangles.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera.h"

namespace apo::render {
namespace {

// Checks the camera's projection in both directions between world and screen. A table of camera
// settings is turned into cameras by one helper, which puts each camera in front of the z = 0
// plane that the tests aim at. One test computes the expected pixel itself, in doubles, so it
// shares no arithmetic with the camera; the round trip only proves that the two directions undo
// each other. The rest pin down roll direction, scale against distance, and degenerate input.
struct CameraCase {
    float x, y, distance, roll, fov;
    bool orthographic;
};

// The orthographic row is used by the round trip only, since similar triangles do not describe it.
const CameraCase kCameras[] = {
    {0, 0, 10, 0, 60, false},         {5, -3, 25, 30, 60, false},
    {-100, 40, 2.5f, -90, 90, false}, {0.5f, 0.5f, 1000, 179, 20, false},
    {3, 4, 10, 45, 60, true},         {0, 0, 8, -12.5f, 35, false},
};

Camera Make(const CameraCase& c) {
    Camera cam;
    cam.position = {c.x, c.y, -c.distance};
    cam.roll = c.roll;
    cam.fieldOfView = c.fov;
    cam.orthographic = c.orthographic;
    cam.orthographicSize = 7;
    cam.viewport = {720, 1280};
    return cam;
}

TEST(Camera, WorldToScreenMatchesSimilarTriangles) {
    for (const CameraCase& c : kCameras) {
        if (c.orthographic) continue;
        const Camera cam = Make(c);
        const double wx = c.x + 1.7, wy = c.y - 0.9, wz = 0.0;
        // Offset from the camera, turned into the camera's frame (roll counter-clockwise).
        const double dx = wx - c.x, dy = wy - c.y, depth = wz + c.distance;
        // The roll is negated because a camera turned one way sees the world turned the other.
        // With roll 90 an offset of (1, 0) becomes (0, -1), below the centre.
        const double r = -c.roll * M_PI / 180;
        const double vx = dx * std::cos(r) - dy * std::sin(r);
        const double vy = dx * std::sin(r) + dy * std::cos(r);
        // Half the screen height covers depth * tan(fov / 2) at that depth.
        const double halfHeightWorld = depth * std::tan(c.fov * M_PI / 360);
        // Both axes use the half height and 640, half of 1280, so pixels are square; 360 and 640
        // are the screen centre.
        const double px = 360 + vx / halfHeightWorld * 640, py = 640 + vy / halfHeightWorld * 640;
        const Vec3 s = cam.WorldToScreen({float(wx), float(wy), float(wz)});
        EXPECT_NEAR(s.x, px, 1e-2) << "roll " << c.roll;
        EXPECT_NEAR(s.y, py, 1e-2) << "roll " << c.roll;
        EXPECT_NEAR(s.z, depth, 1e-3);
    }
}

TEST(Camera, ScreenAndWorldRoundTripAtManyPixels) {
    for (const CameraCase& c : kCameras) {
        const Camera cam = Make(c);
        for (float sx : {0.0f, 123.0f, 360.0f, 719.0f}) {
            for (float sy : {0.0f, 640.0f, 1279.0f}) {
                const Vec2 w = cam.ScreenToWorldPlane({sx, sy});
                const Vec3 back = cam.WorldToScreen({w.x, w.y, 0});
                EXPECT_NEAR(back.x, sx, 0.05) << "camera roll " << c.roll << " d " << c.distance;
                EXPECT_NEAR(back.y, sy, 0.05) << "camera roll " << c.roll << " d " << c.distance;
            }
        }
    }
}

TEST(Camera, ScreenCentreIsStraightAheadAndRollTurnsTheViewCounterClockwise) {
    Camera cam = Make({2, 3, 10, 90, 60, false});
    const Vec2 centre = cam.ScreenToWorldPlane({360, 640});
    EXPECT_NEAR(centre.x, 2, 1e-4);
    EXPECT_NEAR(centre.y, 3, 1e-4);
    // Rolled a quarter turn, a point to the world's right of the camera appears below the centre.
    const Vec3 s = cam.WorldToScreen({3, 3, 0});
    EXPECT_NEAR(s.x, 360, 1e-2);
    EXPECT_LT(s.y, 640);
}

TEST(Camera, PixelsPerUnitHalvesWhenTheDistanceDoubles) {
    Camera cam = Make({0, 0, 10, 0, 60, false});
    // At 60 degrees the view is 11.547 units high at distance 10, so 1280 pixels give about 110.85
    // per unit, and 55.43 at distance 20.
    const float near = cam.PixelsPerUnit(10);
    cam.SetDistance(20);
    EXPECT_NEAR(cam.PixelsPerUnit(20), near / 2, 1e-3);
    EXPECT_EQ(cam.PixelsPerUnit(-1), 0);  // behind the camera
    // The whole visible height at depth d is 2 d tan(fov / 2).
    EXPECT_NEAR(1280 / near, 2 * 10 * std::tan(M_PI / 6), 1e-3);
}

TEST(Camera, NonsenseFieldOfViewStillGivesFiniteResults) {
    // A zero angle makes the visible height zero, which a projection would divide by, and NaN
    // fails every ordered comparison, so a plain range check can let it through.
    for (float fov : {0.0f, -5.0f, 180.0f, NAN, INFINITY}) {
        Camera cam = Make({0, 0, 10, 0, 60, false});
        cam.fieldOfView = fov;
        const Vec3 s = cam.WorldToScreen({1, 1, 0});
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << fov;
        const Vec2 w = cam.ScreenToWorldPlane({100, 100});
        EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y)) << fov;
    }
    Camera minimised = Make({1, 2, 10, 0, 60, false});
    // With no pixels to scale by, the expected answer is the camera's own x and y.
    minimised.viewport = {0, 0};
    const Vec2 w = minimised.ScreenToWorldPlane({0, 0});
    EXPECT_EQ(w.x, 1);
    EXPECT_EQ(w.y, 2);
}

}  // namespace
}  // namespace apo::render
