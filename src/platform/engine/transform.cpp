/*
 * Builds, inverts and chains the 2D maps behind node transforms.
 */
#include "platform/engine/transform.h"

namespace apo::engine {

Affine2 Affine2::FromTRS(Vec2 translation, float rotationDeg, Vec2 scale) {
    const float r = rotationDeg * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    // (a, b) is the scaled x axis and (c, d) the scaled y axis: 90 degrees with scale (2, 1) sends
    // (1, 0) to about (0, 2).
    return {c * scale.x, s * scale.x, -s * scale.y, c * scale.y, translation.x, translation.y};
}

Affine2 Affine2::Inverse() const {
    const float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is the negated original one passed through the inverted linear part.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2 operator*(const Affine2& m, const Affine2& n) {
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
}

}  // namespace apo::engine
