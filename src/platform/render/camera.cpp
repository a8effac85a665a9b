#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

namespace apo::render {

namespace {
using engine::kDegToRadDouble;

// Focal length in pixels for the vertical field of view; a nonsense angle is held to a usable one.
double Focal(const Camera& c) {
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
    double x = double(world.x) - position.x, y = double(world.y) - position.y;
    const double depth = double(world.z) - position.z;
    RotateBy(x, y, -roll);
    const double scale = orthographic ? OrthoScale(*this) : Focal(*this) / depth;
    return {static_cast<float>(viewport.x * 0.5 + x * scale),
            static_cast<float>(viewport.y * 0.5 + y * scale), static_cast<float>(depth)};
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
