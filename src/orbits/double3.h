#pragma once
// Double-precision vector for orbital and global positions (m) and velocities (m/s). Orbital
// work is planar: z is carried through the arithmetic but stays 0. Angles are radians.

#include <cstdint>

#include "platform/json/json.h"

namespace apo::orbits {

// Single-precision vectors as handed to physics and rendering.
struct Vector2f {
    float x = 0, y = 0;
};
struct Vector3f {
    float x = 0, y = 0, z = 0;
};

// Truncates toward zero into a 32-bit integer, saturating at the limits; NaN gives 0.
std::int32_t SaturatingTrunc32(double value);

struct Double3 {
    double x = 0, y = 0, z = 0;

    constexpr Double3() = default;
    constexpr Double3(double X, double Y, double Z) : x(X), y(Y), z(Z) {}
    constexpr Double3(double X, double Y) : x(X), y(Y), z(0) {}

    static const Double3 zero;

    static constexpr Double3 Cross(const Double3& a, const Double3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Signed planar cross product carried in z.
    static constexpr Double3 Cross2d(const Double3& a, const Double3& b) {
        return {0, 0, a.x * b.y - a.y * b.x};
    }
    static constexpr double Dot(const Double3& a, const Double3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Where p3 projects onto the segment from the origin to p2, as a fraction in [0, 1].
    static double GetClosestPointOnLine(const Double3& p2, const Double3& p3);
    static constexpr Double3 ToDouble3(const Vector3f& v) { return {v.x, v.y, v.z}; }

    constexpr double sqrMagnitude() const { return x * x + y * y + z * z; }
    constexpr double sqrMagnitude2d() const { return x * x + y * y; }
    double magnitude2d() const;
    // Unit vector in the plane (z divided too); zero for vectors shorter than 1e-5 (as float).
    Double3 normalized2d() const;
    constexpr Vector3f toVector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    constexpr Vector2f toVector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    // Whole kilometres toward zero, z dropped: the floating-origin grid.
    Double3 roundTo1000() const;
    // Counterclockwise rotation of the planar part by rotZ radians; z becomes 0.
    Double3 RotateZ(double rotZ) const;

    constexpr Double3 operator+(const Double3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Double3 operator-(const Double3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Double3 operator+(const Vector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Double3 operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Double3 operator-() const { return {0 - x, 0 - y, 0 - z}; }
    constexpr Double3 operator*(double d) const { return {x * d, y * d, z * d}; }
    constexpr Double3 operator/(double d) const { return {x / d, y / d, z / d}; }
    constexpr Double3& operator+=(const Double3& o) { return *this = *this + o; }
    constexpr Double3& operator-=(const Double3& o) { return *this = *this - o; }
    constexpr bool operator==(const Double3&) const = default;
};

inline constexpr Double3 Double3::zero{};

constexpr Double3 operator*(double d, const Double3& v) {
    return v * d;
}
constexpr Double3 operator+(const Vector3f& a, const Double3& b) {
    return b + a;
}
constexpr Double3 operator-(const Vector3f& a, const Double3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// JSON as {"x":..,"y":..,"z":..}; absent or non-numeric members read as 0.
json::Json ToJson(const Double3& v);
Double3 Double3FromJson(const json::Json& object);

}  // namespace apo::orbits
