#pragma once
// Framing the craft in the near view: the part of the screen the on-screen controls leave free
// above and below the craft, the camera distance at which a new launch shows the craft whole
// inside it, and the camera shift that keeps the craft inside it. So the craft on the pad is
// not drawn under the menu button or the control rows, whatever the screen's shape.
//
// Pixels: origin bottom-left, y up. Lengths in metres; angles in degrees.

#include <vector>

#include "platform/engine/vector.h"

namespace apo::parts {
class Vessel;
}

namespace apo::game::flight {

using engine::Vec2;

// How far the craft's colliders reach from its centre of mass, in its own frame (m; all >= 0).
struct CraftReach {
    float left = 0, right = 0, down = 0, up = 0;
    bool Empty() const { return left + right <= 0 && down + up <= 0; }
    // The middle of the craft's box from its centre of mass, in its own frame.
    Vec2 Middle() const { return {(right - left) / 2, (up - down) / 2}; }
    // Half the width and height of the box the craft takes on the screen when turned by this
    // much from upright.
    Vec2 HalfExtentTurned(float angleDeg) const;
};
// Nothing for a vessel without a body or parts.
CraftReach ReachOf(const parts::Vessel& vessel);

// A screen rectangle (bottom-left corner and top-right corner).
struct PixelRect {
    Vec2 min, max;
};

// The free view: a column of the screen, centred, and the band of it no control covers.
struct FreeView {
    float left = 0, right = 0;
    float bottom = 0, top = 0;
    Vec2 Centre() const { return {(left + right) / 2, (bottom + top) / 2}; }
    float Width() const { return right - left; }
    float Height() const { return top - bottom; }
};

// Within the screen's centred column of this half width: the tallest band between the controls
// that cross the column, kept `margin` pixels from them (the whole screen height when none
// does; the screen's middle when the controls leave no band at all).
FreeView FreeViewBand(const std::vector<PixelRect>& controls, Vec2 screen, float columnHalfWidth,
                      float margin);

// Metres per screen pixel at this camera distance (pinhole camera over the z = 0 plane).
float MetresPerPixel(float cameraDistance, Vec2 screen, float fieldOfViewDeg);

// The camera distance, at least `nearest`, at which the upright craft, its box centred in the
// free view, fits it; kept within the camera's range.
float FramingDistance(const CraftReach& reach, const FreeView& free, Vec2 screen,
                      float fieldOfViewDeg, float nearest);

// The pixel where the craft's centre of mass goes, its box turned by angleDeg on the screen:
// the screen's centre when the box lies inside the free view there, else moved up or down just
// enough that it does; a box taller than the free view is centred in it (its centre of mass
// kept within the middle half of it, so that it never leaves the screen).
Vec2 FramingPixel(const CraftReach& reach, const FreeView& free, float angleDeg,
                  float metresPerPixel, Vec2 screen);

// The camera's shift (world metres) that draws the followed point at `pixel` instead of the
// screen's centre, for a camera rolled by rollDeg.
Vec2 FramingShift(Vec2 pixel, Vec2 screen, float cameraDistance, float fieldOfViewDeg,
                  float rollDeg);

}  // namespace apo::game::flight
