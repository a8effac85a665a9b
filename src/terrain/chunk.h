#pragma once
// One terrain chunk: a pie slice from the body's centre out to the ground over an arc of the
// surface, at one level of detail. Finest-level chunks carry a collider: an edge chain along
// the ground whose solid side faces the planet.
//
// Frames: a chunk built without its own origin has its vertices relative to the body's centre;
// one built with its own origin has them relative to a 1 km grid point near its start (origin),
// and its object sits at origin - positionOffset in the scene.

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "orbits/double3.h"
#include "terrain/body_terrain.h"
#include "terrain/terrain_mesh.h"

namespace apo::physics {
class Body;
}

namespace apo::terrain {

class Chunk {
  public:
    // The chunk's scene object, described for the renderer.
    struct Node {
        std::string name;
        bool active = true;
        bool detached = false;  // placed on its own rather than under the chunks' holder
        Vec3 localPosition;     // under the holder, or in the scene once detached
        float scale = 1;
        std::string drawLayer;  // which camera set draws it ("Scaled Space" for distant bodies)
        TerrainMesh mesh;
    };

    static constexpr double kNever = std::numeric_limits<double>::infinity();

    // The chunk constructor: builds the vertex row of [from, from + size) at the level's
    // sampling and the mesh of it.
    Chunk(const BodyTerrain& body, double from, double size, int LODId, bool forMap, bool offset);
    ~Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    Node chunckNode;
    double from = 0;
    double size = 0;
    int LODId = 0;
    // Distance-counter readings at which the next split and merge tests are due.
    double updateSplit = 0;
    double updateMerge = 0;
    double topSizeHalf = 0;
    orbits::Double3 topPosition;  // above the middle, at radius + maxTerrainHeight
    Vec3 chunckPosOffset;         // the body's centre in the chunk's own frame
    orbits::Double3 origin;       // the chunk's own origin relative to the centre (0 without)
    Chunk* secondHalf = nullptr;  // on the first half of a split
    Chunk* parentChunck = nullptr;

    // The ground line of the collider, in the chunk's frame, in order of increasing angle; it
    // reaches one sample into the next chunk so the joint between the two is solid.
    const std::vector<Vec2>& ColliderPoints() const { return colliderPoints_; }
    bool HasCollider() const { return hasCollider_; }
    physics::Body* ColliderBody() const { return body_; }

  private:
    friend class ChunkSet;
    std::vector<Vec2> colliderPoints_;
    bool hasCollider_ = false;
    physics::Body* body_ = nullptr;
    std::array<std::unique_ptr<Chunk>, 2> halves_;  // owned while this chunk is split
};

// Fills a chunk object's mesh from its vertex row.
void GenerateMesh(Chunk::Node& node, const TerrainPoints& points, std::vector<int> indices,
                  double fromForUV, float traingleAngularSizeOf1, float texMultiplier,
                  const std::string& sortingLayer, int orderInLayer, const BodyTerrain& body,
                  bool forMap);

}  // namespace apo::terrain
