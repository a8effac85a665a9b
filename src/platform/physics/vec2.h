#pragma once
// The physics layer speaks the engine's float vectors (metres, near the floating origin).

#include <cmath>

#include "platform/engine/vector.h"

namespace apo::physics {

using Vec2 = engine::Vec2;

using engine::IsFinite;
constexpr float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace apo::physics
