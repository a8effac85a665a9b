/*
 * Applies mirror signs first and the rotation second, and every mapping here relies on that order.
 * Flips change only the signs and quarter turns change only z, so a flip must look at z to pick
 * the sign that matches the screen axis. Stored orientations are checked member by member before
 * one is built.
 */
#include "design/orientation.h"

#include <cmath>
#include <numbers>

namespace apo::design {

namespace {

int Toggle(int sign) {
    return sign == 1 ? -1 : 1;
}

// Counter-clockwise quarter turns of a rotation that is a multiple of 90, in 0..3.
int QuarterTurns(int z) {
    // The remainder of a negative number is negative in C++, hence the added 4: -90 gives -1, then
    // 3, the same turn as 270.
    return ((z / 90) % 4 + 4) % 4;
}

// Multiples of 90 only swap and negate components, which avoids the rounding of sines and cosines.
// With z = -90, (1, 0) becomes (0, -1).
Vec2 Turn(Vec2 v, int z) {
    if (z % 90 != 0) return engine::Rotate(v, float(z));
    switch (QuarterTurns(z)) {
        case 1:
            return {-v.y, v.x};
        case 2:
            return {-v.x, -v.y};
        case 3:
            return {v.y, -v.x};
        default:
            return v;
    }
}

}  // namespace

Orientation::Orientation(int flipedX, int flipedY, int rotation)
    : x(flipedX == 0 ? 1 : flipedX), y(flipedY == 0 ? 1 : flipedY), z(rotation) {}

void Orientation::Rotate90() {
    z = (z - 90) % 360;
}

// At 90 or 270 degrees the part's own y axis lies along screen x, so the y sign is the one to
// toggle.
void Orientation::FlipX() {
    if (z % 180 != 0)
        y = Toggle(y);
    else
        x = Toggle(x);
}

void Orientation::FlipY() {
    if (z % 180 != 0)
        x = Toggle(x);
    else
        y = Toggle(y);
}

bool Orientation::InversedAxis() const {
    return z % 180 != 0;
}

Vec2 Orientation::Apply(Vec2 v) const {
    return Turn({v.x * float(x), v.y * float(y)}, z);
}

Vec3 Orientation::Apply(Vec3 v) const {
    return Vec3(Apply(Vec2{v.x, v.y}), 0.0f);
}

// The order matches Apply: 30 degrees with both signs -1 becomes -30, then 210, and z = 90 makes
// it 300.
float Orientation::ApplyAngle(float a) const {
    constexpr float kPi = std::numbers::pi_v<float>;
    if (y == -1) a = -a;
    if (x == -1) a = kPi - a;
    return a + float(z) * (kPi / 180.0f);
}

// With signs of 1 or -1, adding b to the result gives a back, including its unreduced z.
Orientation operator-(const Orientation& a, const Orientation& b) {
    Orientation o;
    o.x = a.x == b.x ? 1 : -1;
    o.y = a.y == b.y ? 1 : -1;
    o.z = a.z - b.z;
    return o;
}

Orientation operator+(const Orientation& a, const Orientation& b) {
    Orientation o;
    o.x = a.x == 1 ? b.x : -b.x;
    o.y = a.y == 1 ? b.y : -b.y;
    o.z = a.z + b.z;
    return o;
}

json::Json Orientation::ToJson() const {
    json::Json j = json::Json::object();
    j["x"] = x;
    j["y"] = y;
    j["z"] = z;
    return j;
}

bool Orientation::IsValid() const {
    return (x == 1 || x == -1) && (y == 1 || y == -1) && z % 90 == 0;
}

namespace {

// A whole number member; a float with a whole value counts too.
bool ReadWhole(const json::Json& o, const char* key, long long& out, std::string* error) {
    auto it = o.find(key);
    // An absent member leaves out untouched, so the caller's default stands.
    if (it == o.end()) return true;
    bool ok = false;
    if (it->is_number_unsigned()) {
        // Bounded so that the cast to a signed type keeps the value.
        ok = it->get<unsigned long long>() < (1ull << 62);
        if (ok) out = (long long)it->get<unsigned long long>();
    } else if (it->is_number_integer()) {
        out = it->get<long long>();
        ok = true;
    } else if (it->is_number_float()) {
        const double d = it->get<double>();
        // Accepts 90.0 but not 90.5; the size limit keeps the cast to an integer in range.
        ok = std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e12;
        if (ok) out = (long long)d;
    }
    if (!ok && error) *error = std::string(key) + " is not a whole number";
    return ok;
}

}  // namespace

std::optional<Orientation> Orientation::FromJson(const json::Json& value, std::string* error) {
    constexpr long long kMaxRotation = 1000000;
    if (!value.is_object()) {
        if (error) *error = "is not an object with x, y and z";
        return std::nullopt;
    }
    long long x = 1, y = 1, z = 0;
    if (!ReadWhole(value, "x", x, error) || !ReadWhole(value, "y", y, error) ||
        !ReadWhole(value, "z", z, error))
        return std::nullopt;
    // A stored sign of 0 is refused here, before the constructor could turn it into 1.
    if ((x != 1 && x != -1) || (y != 1 && y != -1)) {
        if (error) *error = "has a mirror sign other than 1 or -1";
        return std::nullopt;
    }
    // The limit also ensures that z fits the int it is narrowed to below.
    if (z % 90 != 0 || z > kMaxRotation || z < -kMaxRotation) {
        if (error) *error = "z = " + std::to_string(z) + " is not a multiple of 90 within +-1e6";
        return std::nullopt;
    }
    return Orientation(int(x), int(y), int(z));
}

}  // namespace apo::design
