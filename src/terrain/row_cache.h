#pragma once
// Vertex rows already built, kept per chunk and level so that a chunk split again after a merge,
// or rebuilt when the craft comes back, costs a copy instead of the noise. Rows are keyed by
// everything they depend on (start, point count, sampling and frame), so a hit is exactly the row
// the noise would give. The oldest rows go once the points held pass the budget.

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "orbits/double3.h"
#include "terrain/terrain_points.h"

namespace apo::terrain {

class RowCache {
  public:
    struct Row {
        TerrainPoints points{0};
        orbits::Double3 origin;
        double nextRadius = 0;
    };

    // About 10 MB of rows: far more than the chunks around one craft at every level.
    static constexpr std::size_t kDefaultBudgetPoints = 1 << 19;

    const Row* Find(double from, int count, double LOD, bool offset);
    void Put(double from, int count, double LOD, bool offset, Row row);
    // 0 turns the cache off (and empties it).
    void SetBudget(std::size_t points);

    std::size_t Points() const { return points_; }
    std::uint64_t Hits() const { return hits_; }
    std::uint64_t Misses() const { return misses_; }

  private:
    using Key = std::tuple<double, int, double, bool>;
    struct Entry {
        Row row;
        std::uint64_t lastUse = 0;
    };
    void Trim();

    std::map<Key, Entry> rows_;
    std::size_t budget_ = kDefaultBudgetPoints;
    std::size_t points_ = 0;
    std::uint64_t clock_ = 0, hits_ = 0, misses_ = 0;
};

}  // namespace apo::terrain
