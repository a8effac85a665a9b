#pragma once
// A part under a finger: the offset from the touch point to the part's origin (world units) and
// a part that belongs to no grid list. Turning and mirroring keep the pivot under the same
// screen point and at the same place relative to the finger.

#include <memory>

#include "design/placed_part.h"

namespace apo::design {

struct HoldingPart {
    Vec2 holdingOffset;
    std::unique_ptr<PlacedPart> part;

    HoldingPart() = default;
    HoldingPart(Vec2 holdingOffset_, std::unique_ptr<PlacedPart> part_)
        : holdingOffset(holdingOffset_), part(std::move(part_)) {}

    // No holding part, no part, or a part without definition.
    static bool isNull(const HoldingPart* holdingPart);

    void Rotate90();
    void FlipX();
    void FlipY();
};

}  // namespace apo::design
