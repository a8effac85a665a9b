/*
 * Turns a held part through one shared routine, TurnAboutPivot, to which Rotate90, FlipX and FlipY
 * each pass only the orientation change.
 */
#include "design/holding_part.h"

namespace apo::design {

bool HoldingPart::isNull(const HoldingPart* h) {
    return !h || !h->part || !h->part->partData;
}

namespace {

// The oriented pivot is measured before and after the turn, and holdingOffset takes up the
// difference: if the pivot goes from (1, 0) to (0, 1), an offset of (2, 3) becomes (3, 2) and the
// sum stays (3, 3).
template <typename Turn>
void TurnAboutPivot(HoldingPart& h, Turn turn) {
    if (!h.part || !h.part->partData) return;
    const Vec2 pivot = h.part->partData->centerOfRotation;
    const Vec2 cOld = h.part->orientation.Apply(pivot);
    const Vec2 pivotFromFinger = h.holdingOffset + cOld;
    Vec2 pivotWorld;
    if (h.part->partIcon) pivotWorld = h.part->partIcon->position + cOld;
    turn(h.part->orientation);
    const Vec2 cNew = h.part->orientation.Apply(pivot);
    h.holdingOffset = pivotFromFinger - cNew;
    if (h.part->partIcon) {
        h.part->partIcon->orientation = h.part->orientation;
        h.part->partIcon->position = pivotWorld - cNew;
    }
}

}  // namespace

void HoldingPart::Rotate90() {
    TurnAboutPivot(*this, [](Orientation& o) { o.Rotate90(); });
}
void HoldingPart::FlipX() {
    TurnAboutPivot(*this, [](Orientation& o) { o.FlipX(); });
}
void HoldingPart::FlipY() {
    TurnAboutPivot(*this, [](Orientation& o) { o.FlipY(); });
}

}  // namespace apo::design
