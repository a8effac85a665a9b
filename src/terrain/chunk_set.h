#pragma once
// The terrain chunks of the loaded body and their level of detail. Far from any craft the
// surface is a ring of coarse chunks; near a craft chunks split into halves, level by level,
// down to the finest level, whose chunks carry colliders. As crafts move away, halves merge
// back. Chunk tests are scheduled against a distance counter that grows by at least the
// fastest craft's travel each frame, so most frames test nothing.
//
// Positions are relative to the loaded body's centre (m); positionOffset is the scene origin
// relative to that centre.

#include <memory>
#include <span>
#include <vector>

#include "orbits/double3.h"
#include "terrain/body_terrain.h"
#include "terrain/chunk.h"

namespace apo::physics {
class World;
}

namespace apo::terrain {

class ChunkSet {
  public:
    // What the level of detail needs to know about one craft of the scene.
    struct Craft {
        enum class State { RealTime, Stationary, OnRails, Unloaded };
        State state = State::RealTime;
        orbits::Double3 globalPosition;  // relative to the loaded body's centre
        orbits::Double3 globalVelocity;
    };

    // Colliders go into world when one is given (static bodies, one per finest chunk); the
    // world must outlive the set.
    explicit ChunkSet(physics::World* world = nullptr);
    ~ChunkSet();
    ChunkSet(const ChunkSet&) = delete;
    ChunkSet& operator=(const ChunkSet&) = delete;

    // The ring of coarsest chunks of body; nothing for a star. The body must outlive the
    // chunks (until Clear or the next LoadBaseChuncks).
    void LoadBaseChuncks(const BodyTerrain& body, bool isStar);
    // Destroys every chunk and collider.
    void Clear();

    // One pass of split and merge tests over the active chunks.
    void UpdateChuncksLoading(std::span<const Craft> crafts, double frameTime);
    // Makes the next pass re-test everything (after time warp).
    void AddDistanceMoved(double metres);

    // Distance from the nearest counted craft to the chunk's wedge; +inf when none counts.
    static double GetMinDistanceToVessels(const Chunk& chunk, std::span<const Craft> crafts);
    static double GetMaxVesselsVelocity(std::span<const Craft> crafts);

    // Places the detached collider chunks (and their bodies) for a new scene origin.
    void SetPositionOffset(const orbits::Double3& positionOffset);
    const orbits::Double3& PositionOffset() const { return positionOffset_; }

    const std::vector<Chunk*>& activeChuncks() const { return active_; }
    const std::vector<Chunk*>& colliderChuncks() const { return colliders_; }
    double totalDistanceMoved() const { return totalDistanceMoved_; }
    const BodyTerrain* Body() const { return body_; }
    // Where a collider chunk's object sits in the scene.
    Vec3 ScenePosition(const Chunk& chunk) const;

  private:
    bool TrySplitChunck(Chunk& c);
    void TryMergeChunck(Chunk& c);
    void SplitChunck(Chunk& c);
    bool MergeChunck(Chunk& first);
    void GenerateCollider(Chunk& c);
    void DestroyCollider(Chunk& c);
    void RemoveActive(Chunk* c);
    void RemoveCollider(Chunk* c);
    const std::vector<TerrainData::DetailLevel>& Levels() const;

    physics::World* world_;
    const BodyTerrain* body_ = nullptr;
    std::vector<std::unique_ptr<Chunk>> base_;
    std::vector<Chunk*> active_;
    std::vector<Chunk*> colliders_;
    double totalDistanceMoved_ = 0;
    orbits::Double3 positionOffset_;
    std::span<const Craft> crafts_;
    bool inPass_ = false;
};

}  // namespace apo::terrain
