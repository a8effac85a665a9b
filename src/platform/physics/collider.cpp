/*
 * Each factory fills in the fields its shape uses and leaves the rest, such as filter bits and
 * friction, at Collider's defaults.
 */
#include "platform/physics/collider.h"

namespace apo::physics {

Collider Collider::Box(Vec2 center, Vec2 size, float angleDeg) {
    Collider c;
    c.shape = Shape::Box;
    c.center = center;
    c.size = size;
    c.angleDeg = angleDeg;
    return c;
}

Collider Collider::Circle(Vec2 center, float radius) {
    Collider c;
    c.shape = Shape::Circle;
    c.center = center;
    c.radius = radius;
    return c;
}

Collider Collider::Polygon(std::vector<Vec2> points) {
    Collider c;
    c.shape = Shape::Polygon;
    // Taken by value and moved, so a caller passing a temporary avoids copying the points.
    c.points = std::move(points);
    return c;
}

Collider Collider::Chain(std::vector<Vec2> points, bool loop) {
    Collider c;
    c.shape = Shape::EdgeChain;
    c.points = std::move(points);
    c.loop = loop;
    return c;
}

}  // namespace apo::physics
