#pragma once
// What a terrain chunk or disc looks like, described for the renderer: vertex positions in the
// object's own frame (metres), triangles, three texture channels and the material to use.

#include <string>
#include <vector>

#include "terrain/terrain_data.h"
#include "terrain/terrain_points.h"

namespace apo::terrain {

struct TerrainMesh {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three indices per triangle, counter-clockwise
    std::vector<Vec2> uv0;       // ground texture along the surface; (0, 1) at the centre
    std::vector<Vec2> uv1;       // fraction of the turn, and 1 on the surface against 0 inside
    std::vector<Vec2> uv2;       // local slope (0.5 on flat ground) and ground pattern
    std::string sortingLayer = "Default";
    int orderInLayer = 0;
    std::string material;
    Rgba tint{1, 1, 1, 1};
    bool privateMaterial = false;  // a copy of the material, tinted, owned by this mesh
};

// A fan of triangles around vertex 0: (0, i + 2, i + 1) for i = 0 .. length - 3.
std::vector<int> GenerateIndices(int length);

}  // namespace apo::terrain
