#pragma once
// The parts of a list near enough to a part to touch or overlap it, found in time that grows with
// the parts around it instead of the whole list: loading or checking a design of n parts costs n
// look-ups, not n² pair tests. Parts are binned in square cells as wide as the farthest two parts
// can reach between them, so only the cells around a part can hold anything not FarApart from it.
// The list must outlive the index and not change while it is used.

#include <cstdint>
#include <vector>

#include "design/placed_part.h"

namespace apo::design {

class NearParts {
  public:
    explicit NearParts(const PartList& parts);

    // The parts of the list that are not FarApart from part, part itself left out, in list
    // order. part need not be in the list.
    std::vector<const PlacedPart*> Of(const PlacedPart& part) const;
    // Indices into the list of the parts not FarApart from the part at index i, in no
    // particular order, into out (emptied first; reused between calls to spare allocations).
    void IndicesNear(std::size_t i, std::vector<std::size_t>& out) const;

  private:
    bool CellOf(const PlacedPart& part, std::int64_t& x, std::int64_t& y) const;
    void Candidates(const PlacedPart& part, std::vector<std::size_t>& out) const;

    const PartList& parts_;
    float cell_ = 1;
    float maxReach_ = 0;
    std::vector<float> reach_;  // each part's Reach(), -1 without definition
    // The binned parts sorted by cell row, then column, then index: the cells of one row
    // around a part are one run of this list.
    struct Binned {
        std::int64_t y, x;
        std::size_t index;
        bool operator<(const Binned& o) const {
            return y != o.y ? y < o.y : x != o.x ? x < o.x : index < o.index;
        }
    };
    std::vector<Binned> binned_;
    // Parts whose position is no usable number: tested against every part, as before.
    std::vector<std::size_t> loose_;
};

}  // namespace apo::design
