#pragma once
// Turns a Collider into engine shapes, refusing geometry the engine would assert on.

#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "platform/physics/collider.h"

namespace apo::physics {

struct BuiltShapes {
    std::vector<std::unique_ptr<b2Shape>> shapes;
    std::string error;  // set when nothing could be built
};

BuiltShapes BuildShapes(const Collider& collider);

// Splits a simple polygon into triangles (ear clipping); the outline may wind either way.
std::vector<std::vector<Vec2>> Triangulate(std::vector<Vec2> outline);

}  // namespace apo::physics
