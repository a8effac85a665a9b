#pragma once
// A pinhole camera looking along +z at the world plane z = 0 (the camera sits at negative z, so
// its distance to the plane is -position.z). Roll turns the view about its axis, counter-clockwise
// in degrees. Field of view is vertical, in degrees. With orthographic set the projection ignores
// depth and shows orthographicSize metres above and below the centre.
//
// Screen coordinates are pixels with the origin at the bottom-left corner and y up, the same as
// touch positions from the input layer.

#include "platform/engine/vector.h"

namespace apo::render {

using engine::Vec2;
using engine::Vec3;

class Camera {
  public:
    Vec3 position{0, 0, -10};
    float roll = 0;
    float fieldOfView = 60;
    bool orthographic = false;
    float orthographicSize = 5;
    Vec2 viewport{720, 1280};  // pixels; the renderer sets it to the output size when drawing

    float Distance() const { return -position.z; }
    void SetDistance(float distance) { position.z = -distance; }

    // Screen point in pixels; z is the depth in front of the camera along its axis (negative:
    // behind it, where x and y are meaningless).
    Vec3 WorldToScreen(Vec3 world) const;
    // The world point at this pixel and depth in front of the camera.
    Vec3 ScreenToWorld(Vec3 screen) const;
    // Where the ray through this pixel meets the plane z = planeZ.
    Vec2 ScreenToWorldPlane(Vec2 screen, float planeZ = 0) const;
    // Screen pixels per world unit for objects at this depth.
    float PixelsPerUnit(float depth) const;

    // The camera's projection worked out once for many points (the renderer projects thousands
    // a frame): the very numbers WorldToScreen gives, without its trigonometry per point.
    class Projection {
      public:
        Vec3 WorldToScreen(Vec3 world) const;

      private:
        friend class Camera;
        double x = 0, y = 0, z = 0;  // the camera's position
        double cos = 1, sin = 0;     // of the turn by -roll
        double focal = 1;            // pixels at depth 1 (perspective), or the ortho scale
        bool orthographic = false;
        double halfW = 0, halfH = 0;
    };
    Projection Prepared() const;
};

}  // namespace apo::render
