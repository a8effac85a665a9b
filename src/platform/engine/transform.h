#pragma once
// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty). Node transforms compose these as
// translate * rotate * scale, with z carried separately (added, never scaled).

#include "platform/engine/vector.h"

namespace apo::engine {

struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 FromTRS(Vec2 translation, float rotationDeg, Vec2 scale);

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyLinear(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The inverse map; a map that squashes the plane (zero scale) gives the zero map.
    Affine2 Inverse() const;

    friend Affine2 operator*(const Affine2& m, const Affine2& n);  // m after n
};

}  // namespace apo::engine
