#pragma once
// How a placed part is mirrored and turned: scale signs x, y (1 or -1) and a rotation z in
// degrees, counter-clockwise positive, a multiple of 90. Maps part-local vectors and angles
// (radians) into grid and world ones. Quarter turns are exact, so axis-aligned results compare
// exactly with 0, 1 and -1.

#include <optional>
#include <string>

#include "platform/engine/vector.h"
#include "platform/json/json.h"

namespace apo::design {

using engine::Vec2;
using engine::Vec3;

struct Orientation {
    int x = 1;
    int y = 1;
    int z = 0;

    Orientation() = default;
    // A flip sign of 0 reads as 1.
    Orientation(int flipedX, int flipedY, int rotation);

    Orientation DeepCopy() const { return *this; }

    // A clockwise quarter turn on screen: 0 -> -90 -> -180 -> -270 -> 0.
    void Rotate90();
    // Mirror along the screen's x (or y) axis whatever the rotation.
    void FlipX();
    void FlipY();
    // Part-local x runs along screen y.
    bool InversedAxis() const;

    // (v.x * x, v.y * y) turned by z degrees counter-clockwise.
    Vec2 Apply(Vec2 v) const;
    // The third component is dropped and comes back as 0.
    Vec3 Apply(Vec3 v) const;
    // An angle in radians: negated when y = -1, then pi - a when x = -1, then + z degrees.
    float ApplyAngle(float angleRad) const;

    // The orientation of a relative to b, and its inverse; z is not reduced.
    friend Orientation operator-(const Orientation& a, const Orientation& b);
    friend Orientation operator+(const Orientation& a, const Orientation& b);
    friend bool operator==(const Orientation& a, const Orientation& b) = default;

    // {"x": int, "y": int, "z": int}
    json::Json ToJson() const;
    // True when signs are +-1 and z is a multiple of 90 (what stored files may hold).
    bool IsValid() const;
    // Reads {"x", "y", "z"} from a stored file: absent members keep 1, 1, 0; whole numbers only,
    // signs of +-1, z a multiple of 90 within +-1e6. nullopt with a reason otherwise.
    static std::optional<Orientation> FromJson(const json::Json& value, std::string* error);
};

inline Vec2 operator*(Vec2 v, const Orientation& o) {
    return o.Apply(v);
}
inline Vec3 operator*(Vec3 v, const Orientation& o) {
    return o.Apply(v);
}

}  // namespace apo::design
