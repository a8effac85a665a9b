/*
 * Checks collider geometry and builds Box2D shapes from it, reporting bad input through an error
 * string and an empty shape list. Point lists are tested for finite values first, then welded, and
 * only then measured. A polygon that is convex and has few enough corners becomes one shape;
 * otherwise it is cut into triangles, each welded and measured again before it reaches the engine.
 * Nothing is kept between calls.
 */
#include "platform/physics/shape_builder.h"

#include <algorithm>
#include <cmath>

namespace apo::physics {
namespace {

// With Box2D's usual slop of 0.005 m this is 0.02 m, the figure written out in the error texts
// below, so change them together.
constexpr float kMinEdge = 4 * b2_linearSlop;
constexpr float kMinArea = 1e-4f;

// Shoelace sum, positive for a counter-clockwise outline: (0,0), (1,0), (1,1) gives 0.5. Doubles
// keep the float products exact before they cancel.
float SignedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return float(a * 0.5);
}

bool AllFinite(const std::vector<Vec2>& p) {
    for (const Vec2& v : p)
        if (!IsFinite(v)) return false;
    return true;
}

// Drops consecutive points closer than the engine's weld distance.
std::vector<Vec2> Weld(const std::vector<Vec2>& p, bool closed) {
    std::vector<Vec2> out;
    // Distance is taken from the last kept point, not the last input point: with points at 0,
    // 0.015 and 0.03 m the second goes and the third stays.
    for (const Vec2& v : p)
        if (out.empty() || (v - out.back()).Length() > kMinEdge) out.push_back(v);
    if (closed)
        while (out.size() > 1 && (out.front() - out.back()).Length() <= kMinEdge) out.pop_back();
    return out;
}

// Collinear corners fail too, so a square with an extra point halfway along a side is
// triangulated.
bool IsConvexCcw(const std::vector<Vec2>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        if (Cross(b - a, c - b) <= 0) return false;
    }
    return true;
}

std::unique_ptr<b2Shape> ConvexShape(const std::vector<Vec2>& p) {
    std::vector<b2Vec2> v;
    for (const Vec2& q : p) v.push_back({q.x, q.y});
    auto shape = std::make_unique<b2PolygonShape>();
    shape->Set(v.data(), int32(v.size()));
    return shape;
}

// Expects a, b, c counter-clockwise. Points on an edge count as inside, so an outline point
// touching a candidate ear blocks it.
bool PointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

}  // namespace

std::vector<std::vector<Vec2>> Triangulate(std::vector<Vec2> outline) {
    std::vector<std::vector<Vec2>> triangles;
    if (outline.size() < 3) return triangles;
    if (SignedArea(outline) < 0) std::reverse(outline.begin(), outline.end());
    std::vector<Vec2> rest = outline;
    // Each cut takes at most one pass over the remaining corners, so six points need at most 6 + 5
    // + 4 = 15 tries against a limit of 44. The limit ends the loop when no corner qualifies.
    std::size_t guard = rest.size() * rest.size() + 8;
    std::size_t i = 0;
    while (rest.size() > 3 && guard-- > 0) {
        const std::size_t n = rest.size();
        const Vec2 a = rest[(i + n - 1) % n], b = rest[i % n], c = rest[(i + 1) % n];
        bool ear = Cross(b - a, c - b) > 0;
        for (std::size_t k = 0; ear && k < n; ++k) {
            const Vec2 q = rest[k];
            if (q == a || q == b || q == c) continue;
            if (PointInTriangle(q, a, b, c)) ear = false;
        }
        if (ear) {
            triangles.push_back({a, b, c});
            rest.erase(rest.begin() + std::ptrdiff_t(i % n));
            // The cut changes the corners on both sides of it, so ones refused earlier may now be
            // ears.
            i = 0;
        } else {
            ++i;
        }
    }
    if (rest.size() == 3) triangles.push_back(rest);
    return triangles;
}

BuiltShapes BuildShapes(const Collider& c) {
    BuiltShapes out;
    switch (c.shape) {
        case Collider::Shape::Box: {
            // A negative size counts by its magnitude: -2 by 1 builds the same box as 2 by 1.
            if (!IsFinite(c.center) || !IsFinite(c.size) || !std::isfinite(c.angleDeg) ||
                std::fabs(c.size.x) < kMinEdge || std::fabs(c.size.y) < kMinEdge) {
                out.error = "box collider needs a finite size of at least 0.02 m on each side";
                return out;
            }
            auto shape = std::make_unique<b2PolygonShape>();
            // SetAsBox takes half extents and radians.
            shape->SetAsBox(std::fabs(c.size.x) / 2, std::fabs(c.size.y) / 2,
                            {c.center.x, c.center.y}, c.angleDeg * b2_pi / 180);
            out.shapes.push_back(std::move(shape));
            return out;
        }
        case Collider::Shape::Circle: {
            if (!IsFinite(c.center) || !std::isfinite(c.radius) || c.radius < kMinEdge) {
                out.error = "circle collider needs a finite radius of at least 0.02 m";
                return out;
            }
            auto shape = std::make_unique<b2CircleShape>();
            shape->m_p = {c.center.x, c.center.y};
            shape->m_radius = c.radius;
            out.shapes.push_back(std::move(shape));
            return out;
        }
        case Collider::Shape::Polygon: {
            if (!AllFinite(c.points)) {
                out.error = "polygon collider has a point that is not a finite number";
                return out;
            }
            std::vector<Vec2> p = Weld(c.points, true);
            if (p.size() < 3 || std::fabs(SignedArea(p)) < kMinArea) {
                out.error = "polygon collider needs at least three distinct points and an area";
                return out;
            }
            // Both the convexity test and the area test on the pieces take clockwise points as a
            // failure.
            if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
            std::vector<std::vector<Vec2>> pieces;
            if (p.size() <= b2_maxPolygonVertices && IsConvexCcw(p))
                pieces.push_back(p);
            else
                pieces = Triangulate(p);
            for (auto& piece : pieces) {
                // Cutting adds sides between points that were not neighbours, so a piece may have
                // a tiny side or area though the outline had neither. Such pieces are left out.
                piece = Weld(piece, true);
                if (piece.size() < 3 || SignedArea(piece) < kMinArea) continue;
                out.shapes.push_back(ConvexShape(piece));
            }
            if (out.shapes.empty()) out.error = "polygon collider has no usable area";
            return out;
        }
        case Collider::Shape::EdgeChain: {
            if (!AllFinite(c.points)) {
                out.error = "edge chain has a point that is not a finite number";
                return out;
            }
            // Only a loop has its ends welded; an open chain may finish where it began.
            std::vector<Vec2> p = Weld(c.points, c.loop);
            if (p.size() < (c.loop ? 3u : 2u)) {
                out.error = "edge chain needs at least two distinct points (three for a loop)";
                return out;
            }
            std::vector<b2Vec2> v;
            for (const Vec2& q : p) v.push_back({q.x, q.y});
            auto shape = std::make_unique<b2ChainShape>();
            if (c.loop) {
                shape->CreateLoop(v.data(), int32(v.size()));
            } else {
                // Ghost vertices continue the end segments so bodies slide over the ends.
                const b2Vec2 prev = v[0] + (v[0] - v[1]);
                // For points (0,0) and (1,0), prev is (-1,0) and next is (2,0). The size check
                // above guarantees the two points this needs.
                const b2Vec2 next = v.back() + (v.back() - v[v.size() - 2]);
                shape->CreateChain(v.data(), int32(v.size()), prev, next);
            }
            out.shapes.push_back(std::move(shape));
            return out;
        }
    }
    out.error = "unknown collider shape";
    return out;
}

}  // namespace apo::physics
