/*
 * Finds the part under a scene point by testing it against the colliders of active parts, vessel
 * by vessel. PartAt walks the fleet, and PartContains carries each collider from part space
 * through the fixture body into the scene. There circles are tested by distance and other shapes
 * as convex polygons.
 */
#include "scenes/flight_scene/part_pick.h"

#include <cmath>

#include "parts/fleet.h"
#include "parts/part.h"
#include "platform/physics/body.h"

namespace apo::game::flight {
namespace {

using engine::Vec2;

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Convex polygon either way round, edges included.
bool InsidePolygon(const std::vector<Vec2>& points, Vec2 p) {
    if (points.size() < 3) return false;
    bool positive = false, negative = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % points.size()];
        // The sign tells which side of the edge the point is on; inside, the signs agree. A point
        // on an edge gives 0 and sets neither flag, so it still passes.
        const float c = Cross(b - a, p - a);
        if (c > 0) positive = true;
        if (c < 0) negative = true;
        if (positive && negative) return false;
    }
    return true;
}

bool PartContains(const parts::Part& part, Vec2 p) {
    const physics::Body* body = part.FixtureBody();
    if (!body) return false;
    for (const auto& collider : part.colliders) {
        const physics::Collider& shape = collider.shape;
        if (shape.shape == physics::Collider::Shape::Circle) {
            const Vec2 c =
                body->LocalToWorld(part.localPosition + part.orientation.Apply(shape.center));
            const Vec2 d = p - c;
            if (d.x * d.x + d.y * d.y <= shape.radius * shape.radius) return true;
            continue;
        }
        std::vector<Vec2> outline = shape.points;
        if (shape.shape == physics::Collider::Shape::Box) {
            const float a = shape.angleDeg * engine::kDegToRad;
            // Half-width and half-height vectors turned by the shape's own angle: size 2 by 1 at
            // 90 degrees gives u = (0, 1) and v = (-0.5, 0).
            const Vec2 u{std::cos(a) * shape.size.x / 2, std::sin(a) * shape.size.x / 2};
            const Vec2 v{-std::sin(a) * shape.size.y / 2, std::cos(a) * shape.size.y / 2};
            outline = {shape.center - u - v, shape.center + u - v, shape.center + u + v,
                       shape.center - u + v};
        }
        std::vector<Vec2> world;
        world.reserve(outline.size());
        for (Vec2 q : outline)
            world.push_back(body->LocalToWorld(part.localPosition + part.orientation.Apply(q)));
        if (InsidePolygon(world, p)) return true;
    }
    return false;
}

}  // namespace

parts::Part* PartAt(const parts::Fleet& fleet, Vec2 p) {
    // With a NaN coordinate no cross product is positive or negative, and InsidePolygon would then
    // report a hit.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
    parts::Part* hit = nullptr;
    for (const auto& vessel : fleet.Vessels())
        for (parts::Part* part : vessel->partsManager.parts)
            if (part && part->active && PartContains(*part, p)) hit = part;
    return hit;
}

}  // namespace apo::game::flight
