#include "scenes/flight_scene/marker_clearance.h"

#include <algorithm>
#include <cmath>

namespace apo::game::flight {
namespace {

bool Clear(Vec2 p, float radius, const std::vector<PixelRect>& obstacles) {
    for (const PixelRect& r : obstacles)
        if (p.x - radius < r.max.x && r.min.x < p.x + radius && p.y - radius < r.max.y &&
            r.min.y < p.y + radius)
            return false;
    return true;
}

// The rectangle's outline as one length: up the right side from its bottom right corner,
// then left along the top, down the left side and right along the bottom.
struct Outline {
    Vec2 centre, half;
    float Length() const { return 4 * (half.x + half.y); }
    Vec2 At(float t) const {
        const float w = 2 * half.x, h = 2 * half.y;
        t = std::fmod(t, Length());
        if (t < 0) t += Length();
        const Vec2 low{centre.x - half.x, centre.y - half.y};
        if (t < h) return {low.x + w, low.y + t};
        t -= h;
        if (t < w) return {low.x + w - t, low.y + h};
        t -= w;
        if (t < h) return {low.x, low.y + h - t};
        t -= h;
        return {low.x + t, low.y};
    }
    float Of(Vec2 p) const {
        const float w = 2 * half.x, h = 2 * half.y;
        const Vec2 d{p.x - centre.x, p.y - centre.y};
        // The side it is nearest to, by how far it reaches towards each.
        const float rx = half.x > 0 ? std::fabs(d.x) / half.x : 0;
        const float ry = half.y > 0 ? std::fabs(d.y) / half.y : 0;
        if (rx >= ry) {
            if (d.x > 0) return std::clamp(d.y + half.y, 0.0f, h);
            return h + w + std::clamp(half.y - d.y, 0.0f, h);
        }
        if (d.y > 0) return h + std::clamp(half.x - d.x, 0.0f, w);
        return 2 * h + w + std::clamp(d.x + half.x, 0.0f, w);
    }
};

}  // namespace

Vec2 ClearMarkerSpot(Vec2 spot, Vec2 centre, Vec2 half, float radius,
                     const std::vector<PixelRect>& obstacles) {
    if (!std::isfinite(spot.x) || !std::isfinite(spot.y)) return spot;
    if (Clear(spot, radius, obstacles)) return spot;
    if (!(half.x > 0 && half.y > 0 && radius > 0)) return spot;
    const Outline outline{centre, half};
    const float from = outline.Of(spot);
    const float step = std::max(1.0f, radius / 4);
    for (float d = step; d <= outline.Length() / 2; d += step)
        for (float t : {from + d, from - d})
            if (const Vec2 p = outline.At(t); Clear(p, radius, obstacles)) return p;
    return spot;
}

}  // namespace apo::game::flight
