#pragma once
// The vertex row of one chunk: point 0 is the body's centre, then the surface points in order
// of increasing angle (counter-clockwise), each with its slope and ground-pattern coordinate.

#include <vector>

#include "platform/engine/vector.h"

namespace apo::terrain {

using engine::Vec2;
using engine::Vec3;

struct TerrainPoints {
    explicit TerrainPoints(int count) : points(count), uvOthers(count) {}

    std::vector<Vec3> points;
    std::vector<Vec2> uvOthers;
};

}  // namespace apo::terrain
