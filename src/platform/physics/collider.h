#pragma once
// Description of one collision shape on a body, in the body's local frame (metres, degrees).

#include <cstdint>
#include <vector>

#include "platform/physics/vec2.h"

namespace apo::physics {

struct Collider {
    enum class Shape { Box, Polygon, Circle, EdgeChain };

    Shape shape = Shape::Box;
    Vec2 center;               // box and circle centre
    Vec2 size{1, 1};           // box full width and height
    float angleDeg = 0;        // box rotation about its centre
    float radius = 0.5f;       // circle
    std::vector<Vec2> points;  // polygon outline (any simple polygon) or chain vertices
    bool loop = false;         // chain closes back to its first vertex

    std::uint16_t category = 1;
    std::uint16_t mask = 0xFFFF;
    float friction = 0.6f;
    float restitution = 0;
    bool sensor = false;
    // Owner of the shape in game code; the kind tells owners' tags apart (0: none).
    void* userData = nullptr;
    std::uint32_t userKind = 0;

    static Collider Box(Vec2 center, Vec2 size, float angleDeg = 0);
    static Collider Circle(Vec2 center, float radius);
    static Collider Polygon(std::vector<Vec2> points);
    // Chains are one-sided: bodies collide only from the right of the direction of travel, so
    // wind terrain with the open air on that side.
    static Collider Chain(std::vector<Vec2> points, bool loop = false);
};

}  // namespace apo::physics
