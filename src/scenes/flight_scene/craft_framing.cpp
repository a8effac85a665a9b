/*
 * Works out where the camera must stand so that the craft shows between the on-screen controls.
 * ReachOf measures the craft around its centre of mass, and FreeViewBand finds the free part of
 * the screen. FramingDistance turns the two into a camera distance, FramingPixel into a place on
 * the screen, and FramingShift turns that place into a camera movement in metres. The functions
 * keep no state, and MetresPerPixel is the one scale between pixels and metres.
 */
#include "scenes/flight_scene/craft_framing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "scenes/flight_scene/flight_camera.h"

namespace apo::game::flight {
namespace {

// The outline points of a collider in its part's frame (a circle by its four extremes).
std::vector<Vec2> OutlineOf(const physics::Collider& shape) {
    using Shape = physics::Collider::Shape;
    if (shape.shape == Shape::Circle) {
        const float r = shape.radius;
        return {shape.center + Vec2{r, 0}, shape.center - Vec2{r, 0}, shape.center + Vec2{0, r},
                shape.center - Vec2{0, r}};
    }
    // The corners are the centre plus or minus two turned half edges. A 4 by 2 box at 90 degrees
    // has u = (0, 2) and v = (-1, 0), so it reaches 1 sideways and 2 up.
    if (shape.shape == Shape::Box) {
        const float a = shape.angleDeg * engine::kDegToRad;
        const Vec2 u{std::cos(a) * shape.size.x / 2, std::sin(a) * shape.size.x / 2};
        const Vec2 v{-std::sin(a) * shape.size.y / 2, std::cos(a) * shape.size.y / 2};
        return {shape.center - u - v, shape.center + u - v, shape.center + u + v,
                shape.center - u + v};
    }
    return shape.points;
}

}  // namespace

CraftReach ReachOf(const parts::Vessel& vessel) {
    CraftReach reach;
    const physics::Body* body = vessel.Body();
    if (!body) return reach;
    const Vec2 centre = body->LocalCenter();
    bool any = false;
    for (const parts::Part* part : vessel.partsManager.parts) {
        if (!part || !part->active) continue;
        for (const auto& collider : part->colliders)
            for (Vec2 q : OutlineOf(collider.shape)) {
                const Vec2 p = part->localPosition + part->orientation.Apply(q) - centre;
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
                any = true;
                // Each side starts at 0 and only grows, so no reach is negative: points from x = 1
                // to x = 3 give left 0 and right 3.
                reach.left = std::max(reach.left, -p.x);
                reach.right = std::max(reach.right, p.x);
                reach.down = std::max(reach.down, -p.y);
                reach.up = std::max(reach.up, p.y);
            }
    }
    return any ? reach : CraftReach{};
}

FreeView FreeViewBand(const std::vector<PixelRect>& controls, Vec2 screen, float columnHalfWidth,
                      float margin) {
    FreeView free;
    const float cx = std::floor(screen.x / 2);
    free.left = std::max(0.0f, cx - columnHalfWidth);
    free.right = std::min(screen.x, cx + columnHalfWidth);
    // The heights the controls crossing the column take, grown by the margin.
    std::vector<std::pair<float, float>> taken;
    for (const PixelRect& r : controls) {
        if (r.max.x <= free.left || r.min.x >= free.right) continue;
        if (r.max.y <= 0 || r.min.y >= screen.y) continue;
        taken.emplace_back(r.min.y - margin, r.max.y + margin);
    }
    // Sorted by lower edge, the gaps can be found in one upward pass. With height 1000, margin 10
    // and controls at 0..200 and 800..1000, the band is 210..790.
    std::sort(taken.begin(), taken.end());
    float bestBottom = 0, bestTop = 0;
    float from = margin;  // the screen's own edges keep the margin too
    auto consider = [&](float to) {
        if (to - from > bestTop - bestBottom) {
            bestBottom = from;
            bestTop = to;
        }
    };
    for (const auto& [low, high] : taken) {
        consider(low);
        // The maximum keeps a short control inside a taller one's range from moving the start back
        // down.
        from = std::max(from, high);
    }
    consider(screen.y - margin);
    if (bestTop <= bestBottom) {
        bestBottom = bestTop = std::floor(screen.y / 2);
    }
    free.bottom = bestBottom;
    free.top = bestTop;
    return free;
}

float MetresPerPixel(float cameraDistance, Vec2 screen, float fieldOfViewDeg) {
    if (!(screen.y > 0)) return 0;
    return cameraDistance * 2 * std::tan(fieldOfViewDeg * engine::kDegToRad / 2) / screen.y;
}

float FramingDistance(const CraftReach& reach, const FreeView& free, Vec2 screen,
                      float fieldOfViewDeg, float nearest) {
    nearest = std::clamp(nearest, kMinCameraDistance, kMaxCameraDistance);
    const float perMetre = MetresPerPixel(1, screen, fieldOfViewDeg);
    if (!(perMetre > 0) || !(free.Width() > 0) || !(free.Height() > 0)) return nearest;
    // At distance d a metre takes 1 / (d * perMetre) pixels.
    const float forWidth = (reach.left + reach.right) / (free.Width() * perMetre);
    const float forHeight = (reach.down + reach.up) / (free.Height() * perMetre);
    const float wanted = std::max({nearest, forWidth, forHeight});
    if (!std::isfinite(wanted)) return nearest;
    return std::clamp(wanted, kMinCameraDistance, kMaxCameraDistance);
}

Vec2 CraftReach::HalfExtentTurned(float angleDeg) const {
    const float a = angleDeg * engine::kDegToRad;
    // Absolute values make the box the same size for a turn either way; 2 wide and 10 tall at 90
    // degrees gives half extents 5 and 1.
    const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const float w = (left + right) / 2, h = (down + up) / 2;
    return {w * c + h * s, w * s + h * c};
}

Vec2 FramingPixel(const CraftReach& reach, const FreeView& free, float angleDeg,
                  float metresPerPixel, Vec2 screen) {
    const Vec2 centre{std::floor(screen.x / 2), std::floor(screen.y / 2)};
    if (!(metresPerPixel > 0) || !(free.Height() > 0)) return centre;
    // The box's middle from the centre of mass, and its half height, on the screen (pixels).
    const Vec2 middle = RotateDeg(reach.Middle(), angleDeg) * (1 / metresPerPixel);
    const float half = reach.HalfExtentTurned(angleDeg).y / metresPerPixel;
    float y = centre.y;
    if (2 * half <= free.Height()) {
        // The branch condition keeps the lower limit from passing the upper one, as clamp
        // requires. In a band of 210..790 with half 200 and middle 100, the limits are 310..490,
        // so a centre at 500 moves to 490.
        y = std::clamp(y, free.bottom + half - middle.y, free.top - half - middle.y);
    } else {
        const float quarter = free.Height() / 4;
        y = std::clamp(free.Centre().y - middle.y, free.bottom + quarter, free.top - quarter);
    }
    if (!std::isfinite(y)) return centre;
    return {centre.x, y};
}

Vec2 FramingShift(Vec2 pixel, Vec2 screen, float cameraDistance, float fieldOfViewDeg,
                  float rollDeg) {
    const float k = MetresPerPixel(cameraDistance, screen, fieldOfViewDeg);
    const Vec2 centre{std::floor(screen.x / 2), std::floor(screen.y / 2)};
    // The camera moves opposite to the wanted pixel: to draw the craft 50 pixels higher at 0.02 m
    // per pixel, an unrolled camera goes 1 m down.
    const Vec2 shift = RotateDeg(centre - pixel, rollDeg) * k;
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) return {0, 0};
    return shift;
}

}  // namespace apo::game::flight
