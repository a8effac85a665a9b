/*
 * Holds the vector operations that need square roots, trigonometry, rounding or JSON.
 */
#include "orbits/double3.h"

#include <cmath>
#include <limits>

namespace apo::orbits {

std::int32_t SaturatingTrunc32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    // Limits are tested before the cast, because converting an out-of-range double to an integer
    // is undefined behaviour.
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double Double3::GetClosestPointOnLine(const Double3& p2, const Double3& p3) {
    // Dot product over squared length: p2 = (10, 0) and p3 = (4, 3) give 40 / 100 = 0.4.
    double t = (p2.x * p3.x + p2.y * p3.y) / (p2.x * p2.x + p2.y * p2.y);
    if (!(t > 0)) return 0;  // also a zero-length segment, where t is NaN
    if (t > 1) return 1;
    return t;
}

double Double3::magnitude2d() const {
    return std::sqrt(x * x + y * y);
}

Double3 Double3::normalized2d() const {
    double m = magnitude2d();
    if (m > static_cast<double>(1e-5f)) return {x / m, y / m, z / m};
    return zero;
}

Double3 Double3::roundTo1000() const {
    // Truncation sends -1999 to -1000 and 1999 to 1000, so the cell around the origin is twice as
    // wide as the others.
    return {SaturatingTrunc32(x / 1000) * 1000.0, SaturatingTrunc32(y / 1000) * 1000.0, 0};
}

Double3 Double3::RotateZ(double rotZ) const {
    double c = std::cos(rotZ), s = std::sin(rotZ);
    return {c * x - s * y, s * x + c * y, 0};
}

json::Json ToJson(const Double3& v) {
    return json::Json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

Double3 Double3FromJson(const json::Json& object) {
    return {json::GetDouble(object, "x", 0), json::GetDouble(object, "y", 0),
            json::GetDouble(object, "z", 0)};
}

}  // namespace apo::orbits
