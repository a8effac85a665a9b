/*
 * Plain value types for 2D and 3D positions and directions, with the angle helpers that go with
 * them. Operators take and return copies, and the compound forms are built on the binary ones, so
 * a change to + or - carries over to += and -=.
 */
#pragma once
// Small float vectors for scene transforms and drawing. Scene units are metres; screen units are
// pixels. Angles are degrees unless a name says otherwise.

#include <cmath>
#include <numbers>

namespace apo::engine {

struct Vec2 {
    float x = 0;
    float y = 0;

    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
    // No check for zero: dividing by 0 gives infinities or NaN, which IsFinite can detect.
    friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
    // Exact comparison without tolerance, so results of rounded maths may differ, and a vector
    // holding NaN is not equal even to itself.
    friend constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
    Vec2& operator+=(Vec2 b) { return *this = *this + b; }
    Vec2& operator-=(Vec2 b) { return *this = *this - b; }

    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when lengths are only compared; the limit must then be squared too, as
    // in 25 for a length of 5.
    float SqrLength() const { return x * x + y * y; }
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 passed where a Vec3 is expected converts silently with z = 0. Pass z
    // as well when the depth must be kept.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 XY() const { return {x, y}; }

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3 a, Vec3 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    Vec3& operator+=(Vec3 b) { return *this = *this + b; }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// False as soon as one component is infinite or NaN.
inline bool IsFinite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Degrees <-> radians: in float for scene maths, in double where the maths is double.
inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;
inline constexpr double kDegToRadDouble = std::numbers::pi / 180;

// Rotates v counter-clockwise by angle degrees.
inline Vec2 Rotate(Vec2 v, float angleDeg) {
    // Rotating (1, 0) by 90 gives about (0, 1), with a tiny rounding error in x. The negated angle
    // turns it back, which the inverse direction transform of a node relies on.
    const float a = angleDeg * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace apo::engine
