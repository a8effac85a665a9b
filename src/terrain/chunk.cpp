/*
 * Turns a vertex row from BodyTerrain into a chunk's fan-shaped mesh and its collider line. The
 * constructor picks the detail level, works out the top point used for distance tests, fetches the
 * row, and derives mesh and collider from that one row so the two agree. It creates no physics
 * body; ChunkSet does that from the stored points.
 */
#include "terrain/chunk.h"

#include <cmath>
#include <numbers>

namespace apo::terrain {

// A fan around vertex 0, the centre: 5 vertices give (0,2,1), (0,3,2) and (0,4,3). Ground points
// run counter-clockwise, so these triangles are clockwise; swapping the last two indices would
// flip their facing.
std::vector<int> GenerateIndices(int length) {
    std::vector<int> out;
    if (length < 3) return out;
    out.reserve(static_cast<std::size_t>(length - 2) * 3);
    for (int i = 0; i <= length - 3; ++i) {
        out.push_back(0);
        out.push_back(i + 2);
        out.push_back(i + 1);
    }
    return out;
}

void GenerateMesh(Chunk::Node& node, const TerrainPoints& points, std::vector<int> indices,
                  double fromForUV, float traingleAngularSizeOf1, float texMultiplier,
                  const std::string& sortingLayer, int orderInLayer, const BodyTerrain& body,
                  bool forMap) {
    TerrainMesh& m = node.mesh;
    m.vertices = points.points;
    m.triangles = std::move(indices);
    const std::size_t n = points.points.size();
    m.uv0.assign(n, {});
    m.uv1.assign(n, {});
    if (n > 0) {
        m.uv0[0] = {0, 1};
        m.uv1[0] = {0, 0};
    }
    // Taking the start modulo 10 keeps the texture coordinate small enough for single precision: a
    // start of 1234.5 becomes 4.5.
    const float wrapped = static_cast<float>(std::fmod(fromForUV, 10.0));
    // The second coordinate set runs in fractions of a turn, from 0 at the centre to 1 at the
    // ground in its other component.
    const float turnFraction = static_cast<float>(fromForUV / static_cast<float>(body.Length()));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float fi = static_cast<float>(i);
        m.uv0[i + 1] = {fi * texMultiplier + wrapped, 0};
        m.uv1[i + 1] = {fi * traingleAngularSizeOf1 + turnFraction, 1};
    }
    m.uv2 = points.uvOthers;
    m.sortingLayer = sortingLayer;
    m.orderInLayer = orderInLayer;
    const TerrainData& d = body.Data();
    if (forMap) {
        m.material = d.mapMaterial;
        m.tint = d.mapColor;
        m.privateMaterial = true;
    } else {
        m.material = d.terrainMaterial;
        m.tint = d.terrainColor;
        m.privateMaterial = false;
    }
}

Chunk::Chunk(const BodyTerrain& body, double from_, double size_, int LODId_, bool forMap,
             bool offset)
    : from(from_), size(size_), LODId(LODId_) {
    const TerrainData& d = body.Data();
    // A level id outside the table gets a level made from size, its angle being the same share of
    // 360 degrees that size is of the whole length.
    const TerrainData::DetailLevel level =
        LODId >= 0 && LODId < static_cast<int>(d.detailLevels.size())
            ? d.detailLevels[LODId]
            : TerrainData::DetailLevel{0, 1, size, static_cast<float>(size / body.Length() * 360)};
    const int n = body.Length();
    topSizeHalf = level.angularSize / d.unitToAngle * 0.5;
    // The slice's middle in radians: starting a quarter of the way round with a 10 degree level
    // gives 95 degrees.
    const double middle = (level.angularSize * 0.5 + from / n * 360.0) * std::numbers::pi / 180.0;
    const double top = body.Radius() + d.maxTerrainHeight;
    topPosition = {std::cos(middle) * top, std::sin(middle) * top, 0};

    double r = 0;
    // Also fills origin and r, both of which the closing collider point below depends on.
    TerrainPoints points = body.GetTerrainPoints(from, size, level.LOD, offset, &origin, &r);
    std::vector<int> indices = GenerateIndices(static_cast<int>(points.points.size()));
    GenerateMesh(chunckNode, points, std::move(indices), from,
                 1.0f / static_cast<float>(level.LOD * n), 1.0f / static_cast<float>(level.LOD),
                 "Default", 10, body, forMap);
    if (offset) chunckPosOffset = points.points[0];
    colliderPoints_.reserve(points.points.size());
    for (std::size_t i = 1; i < points.points.size(); ++i)
        colliderPoints_.push_back(points.points[i].XY());
    // One more point, the next chunk's second: the joint vertex is then inside this chain,
    // where the physics engine handles it, and nothing slips through between two chunks.
    // Its radius was sampled with the row, at this very position.
    const double next = from + static_cast<double>(points.points.size() - 1) / level.LOD;
    // points holds the centre and count + 1 ground points, so size - 1 is the step just after the
    // last one. The origin is subtracted in double before the cast, as it was for the row.
    const double theta = 2 * std::numbers::pi * next / n;
    colliderPoints_.push_back({static_cast<float>(std::cos(theta) * r - origin.x),
                               static_cast<float>(std::sin(theta) * r - origin.y)});
}

// Frees the halves below this chunk but not its physics body, so ChunkSet must destroy the
// collider first.
Chunk::~Chunk() = default;

}  // namespace apo::terrain
