#pragma once
// A contact that began during a step, delivered after the step has finished so that handlers
// may change or destroy bodies freely.

#include "platform/physics/vec2.h"

namespace apo::physics {

class Fixture;

struct Contact {
    Fixture* a = nullptr;
    Fixture* b = nullptr;
    Vec2 point;             // world point of first touch
    Vec2 normal;            // from a towards b
    Vec2 relativeVelocity;  // velocity of b's point minus a's, just before the impact
};

struct RayHit {
    Fixture* fixture = nullptr;
    Vec2 point;
    Vec2 normal;
    float fraction = 0;  // along the ray, 0 at its start and 1 at its end
};

}  // namespace apo::physics
