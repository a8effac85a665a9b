/*
 * Converts points between world units and screen pixels for one camera. On the way out, Prepared
 * gathers the camera's position, the cosine and sine of -roll and one scale into a Projection,
 * whose WorldToScreen shifts, turns, scales and recentres a point. ScreenToWorld undoes those
 * steps in reverse order, so a change to one direction needs its mirror in the other. Focal and
 * OrthoScale supply the scale to both.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

namespace apo::render {

namespace {
using engine::kDegToRadDouble;

// Focal length in pixels for the vertical field of view; a nonsense angle is held to a usable one.
double Focal(const Camera& c) {
    // For a viewport 1280 pixels high and 60 degrees this gives 640 / tan(30) = about 1108.5, so
    // one unit at depth 10 covers about 111 pixels.
    double fov = std::isfinite(c.fieldOfView) ? c.fieldOfView : 60.0;
    fov = std::clamp(fov, 0.01, 179.0);
    return (c.viewport.y * 0.5) / std::tan(fov * kDegToRadDouble * 0.5);
}

double OrthoScale(const Camera& c) {
    const double size =
        std::isfinite(c.orthographicSize) && c.orthographicSize > 0 ? c.orthographicSize : 1.0;
    return (c.viewport.y * 0.5) / size;
}

void RotateBy(double& x, double& y, double angleDeg) {
    const double a = angleDeg * kDegToRadDouble;
    const double c = std::cos(a), s = std::sin(a);
    const double rx = x * c - y * s, ry = x * s + y * c;
    x = rx;
    y = ry;
}
}  // namespace

Vec3 Camera::WorldToScreen(Vec3 world) const {
    return Prepared().WorldToScreen(world);
}

Camera::Projection Camera::Prepared() const {
    Projection p;
    p.x = position.x;
    p.y = position.y;
    p.z = position.z;
    const double a = -roll * kDegToRadDouble;
    p.cos = std::cos(a);
    p.sin = std::sin(a);
    p.orthographic = orthographic;
    p.focal = orthographic ? OrthoScale(*this) : Focal(*this);
    p.halfW = viewport.x * 0.5;
    p.halfH = viewport.y * 0.5;
    return p;
}

Vec3 Camera::Projection::WorldToScreen(Vec3 world) const {
    const double dx = double(world.x) - x, dy = double(world.y) - y;
    // In perspective a negative depth would mirror x and y through the centre; depth is handed
    // back as z so that the caller can tell.
    const double depth = double(world.z) - z;
    const double rx = dx * cos - dy * sin, ry = dx * sin + dy * cos;
    const double scale = orthographic ? focal : focal / depth;
    return {static_cast<float>(halfW + rx * scale), static_cast<float>(halfH + ry * scale),
            static_cast<float>(depth)};
}

Vec3 Camera::ScreenToWorld(Vec3 screen) const {
    const double depth = screen.z;
    const double scale = orthographic ? OrthoScale(*this) : Focal(*this) / depth;
    // No viewport yet (a minimised window) or no depth: only the point ahead is known.
    if (!(std::fabs(scale) > 0) || !std::isfinite(scale))
        return {position.x, position.y, static_cast<float>(position.z + depth)};
    double x = (screen.x - viewport.x * 0.5) / scale, y = (screen.y - viewport.y * 0.5) / scale;
    RotateBy(x, y, roll);
    return {static_cast<float>(position.x + x), static_cast<float>(position.y + y),
            static_cast<float>(position.z + depth)};
}

Vec2 Camera::ScreenToWorldPlane(Vec2 screen, float planeZ) const {
    // The negated test below also catches a NaN depth. An orthographic camera skips it because its
    // scale does not use depth.
    const float depth = planeZ - position.z;
    if (!orthographic && !(depth > 0)) return position.XY();  // the plane is behind the camera
    return ScreenToWorld({screen.x, screen.y, depth}).XY();
}

float Camera::PixelsPerUnit(float depth) const {
    if (orthographic) return static_cast<float>(OrthoScale(*this));
    if (!(depth > 0)) return 0;
    return static_cast<float>(Focal(*this) / depth);
}

}  // namespace apo::render
