#pragma once
// Where the flight camera stands and how it turns: the near view around the craft in scene
// metres, the far view in scaled space (1 unit = 10 km), the roll that keeps "down" towards the
// planet close to it, the field of view for the screen's shape, the listener and the edge
// arrow that points along the velocity. Angles in degrees.

#include <random>

#include "orbits/double3.h"
#include "platform/engine/vector.h"

namespace apo::game::flight {

using engine::Vec2;
using engine::Vec3;

inline constexpr double kScaledSpaceScale = 1.0 / 10000;
inline constexpr float kMinCameraDistance = 8;
inline constexpr float kMaxCameraDistance = 2.5e10f;
inline constexpr float kCameraRollSmoothTime = 0.5f;

// 5000 m above 500 km of height, else 100 km: far from the planet the scaled view comes sooner.
float ScaledSpaceThreshold(double mainVesselHeight);
bool UseFarView(float cameraDistance, double mainVesselHeight);

// The camera's shake offset from the engines' total thrust this physics step (kN): a point
// inside the circle of radius thrust x 1.5e-5 m, drawn from the scene's own generator so that
// a headless run shakes the same way every time. The near view moves by twice this.
Vec2 ThrustShake(float totalThrust, std::mt19937& random);

// Near view: the camera over the followed scene point, shaken and panned.
Vec3 NearCameraPosition(Vec2 cameraPositionGame, float cameraDistance, Vec2 cameraOffset,
                        Vec2 viewPositons);
// Far view: the same point in scaled space, formed in double before it becomes float.
Vec3 FarCameraPosition(const orbits::Double3& positionOffset, Vec2 cameraPositionGame,
                       float cameraDistance);

// The roll the camera turns towards: down to the planet's centre below its switch height,
// upright above it.
float CameraTargetAngle(float angleToPlanetDeg, double height, double cameraSwitchHeightM);

// A critically damped spring on the shortest angular path; velocity is its state (deg/s).
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime);

// 60 degrees in portrait; in landscape narrowed by height / width * 1.075.
float FieldOfView(Vec2 screen);

// The listener sits behind the camera; in the map view at least 1000 m away.
Vec3 ListenerPosition(Vec2 cameraPositionGame, float cameraDistance, bool mapView);

// Rotates v by the angle (degrees, counter-clockwise).
Vec2 RotateDeg(Vec2 v, float angleDeg);

// The velocity arrow: shown above 2 m/s outside the map view, on a rectangle just inside the
// screen's edge, in camera space at depth 1.
struct VelocityMarker {
    bool shown = false;
    float rotationDeg = 0;
    Vec2 position;  // camera space at depth 1
};
VelocityMarker PlaceVelocityMarker(Vec2 velocity, Vec2 screen, float fieldOfViewDeg, bool mapView);
// The half size of that rectangle (camera space at depth 1).
Vec2 VelocityMarkerEdge(Vec2 screen, float fieldOfViewDeg);

// The camera-space point (depth z) of a screen pixel.
Vec3 CameraRelativePosition(Vec2 pixel, float depth, Vec2 screen, float fieldOfViewDeg);
// And back: the pixel of a camera-space point at depth 1.
Vec2 PixelOfCameraPoint(Vec2 cameraPoint, Vec2 screen, float fieldOfViewDeg);

}  // namespace apo::game::flight
