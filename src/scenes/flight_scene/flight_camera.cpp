/*
 * Pure functions that place and turn the flight camera; the only state they change is the random
 * generator and the roll velocity that callers pass in. Roll goes through two steps:
 * CameraTargetAngle picks the angle, and SmoothDampAngle moves the current roll towards it,
 * carrying its velocity from call to call. The screen conversions share one vertical field of
 * view, and the velocity marker is built on them.
 */
#include "scenes/flight_scene/flight_camera.h"

#include <algorithm>
#include <cmath>

namespace apo::game::flight {
namespace {

using engine::kDegToRad;

// The floor wraps negatives upwards too: -30 with length 360 gives 330. The clamp catches rounding
// at either end.
float Repeat(float t, float length) {
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// The signed short way round, above -180 and up to 180: from 350 to 10 is 20, not -340.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360);
    if (delta > 180) delta -= 360;
    return delta;
}

float TanHalf2(float fieldOfViewDeg) {
    return 2 * std::tan(fieldOfViewDeg * kDegToRad / 2);
}

}  // namespace

float ScaledSpaceThreshold(double mainVesselHeight) {
    return mainVesselHeight > 500000 ? 5000.0f : 100000.0f;
}

bool UseFarView(float cameraDistance, double mainVesselHeight) {
    return cameraDistance > ScaledSpaceThreshold(mainVesselHeight);
}

Vec2 ThrustShake(float totalThrust, std::mt19937& random) {
    // Returning before the draws leaves the generator where it was, so steps without thrust use up
    // no random numbers.
    if (!std::isfinite(totalThrust) || totalThrust == 0) return {0, 0};
    // Uniform over the disc: the radius goes with the square root of a uniform draw.
    const float u = float(random() >> 8) / float(1 << 24);
    // 24 bits fit a float exactly, so the quotient stays below 1.
    const float v = float(random() >> 8) / float(1 << 24);
    const float r = std::sqrt(u) * std::fabs(totalThrust) * 1.5e-05f;
    const float a = v * 6.2831853f;
    return {r * std::cos(a), r * std::sin(a)};
}

Vec3 NearCameraPosition(Vec2 cameraPositionGame, float cameraDistance, Vec2 cameraOffset,
                        Vec2 viewPositons) {
    const Vec2 shift = cameraOffset * 2.0f + viewPositons;
    return {cameraPositionGame.x + shift.x, cameraPositionGame.y + shift.y, -cameraDistance};
}

Vec3 FarCameraPosition(const orbits::Double3& offset, Vec2 cameraPositionGame,
                       float cameraDistance) {
    const double x = (offset.x + double(cameraPositionGame.x)) * kScaledSpaceScale;
    const double y = (offset.y + double(cameraPositionGame.y)) * kScaledSpaceScale;
    const double z = (offset.z - double(cameraDistance)) * kScaledSpaceScale;
    return {float(x), float(y), float(z)};
}

float CameraTargetAngle(float angleToPlanetDeg, double height, double cameraSwitchHeightM) {
    // A planet at 90 degrees also gives 0, the upright roll.
    return height < cameraSwitchHeightM ? angleToPlanetDeg - 90 : 0.0f;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime) {
    // Unwraps the target next to current, so the result may leave 0..360: 350 towards 10 heads for
    // 370.
    target = current + DeltaAngle(current, target);
    smoothTime = std::max(0.0001f, smoothTime);
    if (!(deltaTime > 0)) return current;
    const float omega = 2 / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) and stays between 0 and 1 for long steps, so the spring cannot blow up.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // No overshoot past the target.
    if ((target - current > 0) == (result > target)) {
        result = target;
        velocity = 0;
    }
    // Clearing the velocity keeps a NaN from living on in the caller's state.
    if (!std::isfinite(result)) {
        velocity = 0;
        return target;
    }
    return result;
}

float FieldOfView(Vec2 screen) {
    if (!(screen.x > 0 && screen.y > 0) || screen.y >= screen.x) return 60;
    // For 1920 x 1080 this gives about 36.3 degrees.
    return 60 * (screen.y / screen.x * 1.075f);
}

Vec3 ListenerPosition(Vec2 cameraPositionGame, float cameraDistance, bool mapView) {
    const float d = mapView ? std::max(cameraDistance, 1000.0f) : cameraDistance;
    return {cameraPositionGame.x, cameraPositionGame.y, -d};
}

Vec2 RotateDeg(Vec2 v, float angleDeg) {
    const float a = angleDeg * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

Vec3 CameraRelativePosition(Vec2 pixel, float depth, Vec2 screen, float fieldOfViewDeg) {
    const float k = TanHalf2(fieldOfViewDeg);
    // PixelOfCameraPoint must floor the half sizes the same way to remain the inverse. Both axes
    // divide by the height because the field of view is vertical.
    const float w2 = std::floor(screen.x / 2), h2 = std::floor(screen.y / 2);
    return {depth * (pixel.x - w2) / screen.y * k, depth * (pixel.y - h2) / screen.y * k, depth};
}

Vec2 PixelOfCameraPoint(Vec2 p, Vec2 screen, float fieldOfViewDeg) {
    const float k = TanHalf2(fieldOfViewDeg);
    return {p.x / k * screen.y + std::floor(screen.x / 2),
            p.y / k * screen.y + std::floor(screen.y / 2)};
}

Vec2 VelocityMarkerEdge(Vec2 screen, float fieldOfViewDeg) {
    const Vec3 c = CameraRelativePosition({0, 0}, 1, screen, fieldOfViewDeg);
    const float m = screen.y < screen.x ? 1.0f : screen.x / screen.y * 1.77f;
    // Pixel (0, 0) has negative coordinates, so negating them gives positive half sizes, less a
    // margin.
    return {-c.x - 0.02f * m, -c.y - 0.1f * m};
}

VelocityMarker PlaceVelocityMarker(Vec2 v, Vec2 screen, float fieldOfViewDeg, bool mapView) {
    VelocityMarker marker;
    marker.shown = v.x * v.x + v.y * v.y > 4 && !mapView;
    if (!marker.shown || !(screen.x > 0 && screen.y > 0)) return marker;
    marker.rotationDeg = std::atan2(v.y, v.x) * engine::kRadToDeg - 90;
    const Vec2 edge = VelocityMarkerEdge(screen, fieldOfViewDeg);
    const float maxX = edge.x, maxY = edge.y;
    Vec2 p = v;
    // Scaling the whole vector keeps its direction. With an edge of (0.9, 0.5), velocity (3, 6)
    // first becomes (0.9, 1.8), then (0.25, 0.5). In the else branch y cannot be zero, since the
    // speed is above 2.
    if (std::fabs(p.x) > 0) {
        p = p * (maxX / std::fabs(p.x));
    } else {
        p = p * (maxY / std::fabs(p.y));
    }
    if (std::fabs(p.y) > maxY) p = p * (maxY / std::fabs(p.y));
    marker.position = p;
    return marker;
}

}  // namespace apo::game::flight
