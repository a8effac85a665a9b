/*
 * Tests placed parts against points and each other, and switches their attachment sprites.
 * Attachment updates run in one direction: FarApart drops distant parts, OnGrid turns surfaces
 * into grid coordinates, Connect measures the stretch two of them share, and ShowSurface sets the
 * icon's nodes. UpdateAllConnected takes the same path for a whole list but computes the surfaces
 * once and adds a box test. Sprites are not refreshed by moving a part, so an update has to
 * follow.
 */
#include "design/placed_part.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/near_parts.h"
#include "design/utility.h"

namespace apo::design {

// Takes over the icon but only points at the part data, which must outlive this object.
PlacedPart::PlacedPart(std::unique_ptr<PartIcon> partIcon_, Vec2 position_,
                       Orientation orientation_, const PartData* partData_)
    : partIcon(std::move(partIcon_)),
      position(position_),
      orientation(orientation_),
      partData(partData_) {}

// The copy shares the part data and has no icon, so the update methods skip it until it gets one.
std::unique_ptr<PlacedPart> PlacedPart::CopyWithoutIcon() const {
    return std::make_unique<PlacedPart>(nullptr, position, orientation.DeepCopy(), partData);
}

// Keeps the order of the list; entries must not be null.
PartList PlacedPart::CopyWithoutIcons(const PartList& parts) {
    PartList copy;
    copy.reserve(parts.size());
    for (const auto& p : parts) copy.push_back(p->CopyWithoutIcon());
    return copy;
}

// Areas marked hitboxOnly count here, unlike in IsOverplaing.
bool PlacedPart::IsInside(Vec2 a, const PlacedPart& b, float edge) {
    if (!b.partData) return false;
    for (const PartData::Area& area : b.partData->areas) {
        const Vec2 c1 = b.GetWorldPosition(area.start);
        const Vec2 c2 = b.GetWorldPosition(area.start + area.size);
        if (Utility::IsInsideRange(a.x, c1.x, c2.x, true, edge) &&
            Utility::IsInsideRange(a.y, c1.y, c2.y, true, edge))
            return true;
    }
    return false;
}

// FarApart also reports parts without data as far apart, so past this check both data pointers can
// be dereferenced. One overlapping pair of areas, on both axes, is enough.
bool PlacedPart::IsOverplaing(const PlacedPart& a, const PlacedPart& b) {
    if (FarApart(a, b)) return false;
    for (const PartData::Area& areaA : a.partData->areas) {
        if (areaA.hitboxOnly) continue;
        const Vec2 a1 = a.GetWorldPosition(areaA.start);
        const Vec2 a2 = a.GetWorldPosition(areaA.start + areaA.size);
        for (const PartData::Area& areaB : b.partData->areas) {
            if (areaB.hitboxOnly) continue;
            const Vec2 b1 = b.GetWorldPosition(areaB.start);
            const Vec2 b2 = b.GetWorldPosition(areaB.start + areaB.size);
            if (Utility::LineOverlaps(a1.x, a2.x, b1.x, b2.x) &&
                Utility::LineOverlaps(a1.y, a2.y, b1.y, b2.y))
                return true;
        }
    }
    return false;
}

namespace {

// An attachment surface in grid coordinates.
struct GridSurface {
    bool horizontal = false;
    Vec2 start, end;
};

// Direction is judged after the orientation is applied: a surface of size (2, 0) is horizontal as
// drawn and vertical after a quarter turn. Start and end may come out in either order.
GridSurface OnGrid(Vec2 position, const Orientation& o, const PartData::AttachmentSurface& s) {
    return {std::fabs(o.Apply(s.size).x) > 0.1f, position + o.Apply(s.start),
            position + o.Apply(s.start + s.size)};
}

// Surfaces must run the same way and lie within 0.1 of one line. Horizontal ones at y = 2 and y =
// 2.05, spanning x 0 to 2 and 1 to 4, share the stretch from 1 to 2. Callers treat only a result
// above zero as attached.
float Connect(const GridSurface& a, const GridSurface& b) {
    if (a.horizontal != b.horizontal) return 0;
    if (a.horizontal ? std::fabs(a.start.y - b.start.y) > 0.1f
                     : std::fabs(a.start.x - b.start.x) > 0.1f)
        return 0;
    return a.horizontal ? Utility::Overlap(a.start.x, a.end.x, b.start.x, b.end.x)
                        : Utility::Overlap(a.start.y, a.end.y, b.start.y, b.end.y);
}

// Appends in the order of attachmentSurfaces, which lets callers turn a position in the list back
// into a surface number. The part must have data.
void AddOnGrid(const PlacedPart& part, std::vector<GridSurface>& out) {
    for (const PartData::AttachmentSurface& s : part.partData->attachmentSurfaces)
        out.push_back(OnGrid(part.position, part.orientation, s));
}

}  // namespace

float PlacedPart::SurfacesConnect(Vec2 positionA, const Orientation& oA,
                                  const PartData::AttachmentSurface& sA, Vec2 positionB,
                                  const Orientation& oB, const PartData::AttachmentSurface& sB) {
    return Connect(OnGrid(positionA, oA, sA), OnGrid(positionB, oB, sB));
}

float PlacedPart::SurfacesConnect(const PlacedPart& partA, const PartData::AttachmentSurface& sA,
                                  const PlacedPart& partB, const PartData::AttachmentSurface& sB) {
    return SurfacesConnect(partA.position, partA.orientation, sA, partB.position, partB.orientation,
                           sB);
}

// A cheap test on squared distance: reaches of 1.5 and 2 give 3.7, so positions 4 apart are far
// (16 > 13.69). Callers skip their exact tests on true, so Reach() has to cover areas and surfaces
// alike.
bool PlacedPart::FarApart(const PlacedPart& a, const PlacedPart& b) {
    if (!a.partData || !b.partData) return true;
    // Surfaces within 0.1 of each other still attach.
    const float reach = a.partData->Reach() + b.partData->Reach() + 0.2f;
    return (a.position - b.position).SqrLength() > reach * reach;
}

namespace {

// Skips the part itself by address, so it may be in the list. The parts returned all have data, as
// AddOnGrid needs, and the pointers last only as long as the list's parts.
std::vector<const PlacedPart*> Near(const PlacedPart& self, const PartList& parts) {
    std::vector<const PlacedPart*> near;
    for (const auto& b : parts)
        if (b && b.get() != &self && !PlacedPart::FarApart(self, *b)) near.push_back(b.get());
    return near;
}

}  // namespace

void PlacedPart::UpdateConnected(const PartList& parts) {
    if (!partIcon || !partData) return;
    UpdateConnectedNear(Near(*this, parts));
}

void PlacedPart::UpdateSuraface(int surfaceA, const PartList& parts) {
    if (!partIcon || !partData) return;
    UpdateSuraface(surfaceA, Near(*this, parts));
}

void PlacedPart::UpdateSuraface(int surfaceA, const std::vector<const PlacedPart*>& near) {
    if (!partIcon || !partData || surfaceA < 0 ||
        std::size_t(surfaceA) >= partData->attachmentSurfaces.size())
        return;
    std::vector<GridSurface> theirs;
    for (const PlacedPart* b : near) AddOnGrid(*b, theirs);
    const GridSurface mine =
        OnGrid(position, orientation, partData->attachmentSurfaces[std::size_t(surfaceA)]);
    float sum = 0;
    // Clamped so that a negative result cannot cancel a real contact: 2 and -3 would otherwise sum
    // to -1 and read as detached.
    for (const GridSurface& t : theirs) sum += std::max(0.0f, Connect(mine, t));
    ShowSurface(surfaceA, sum > 0);
}

void PlacedPart::UpdateConnectedNear(const std::vector<const PlacedPart*>& near) {
    if (!partIcon || !partData) return;
    // Every surface on the grid once, not once per pair of surfaces.
    std::vector<GridSurface> mine, theirs;
    AddOnGrid(*this, mine);
    for (const PlacedPart* b : near) AddOnGrid(*b, theirs);
    for (std::size_t s = 0; s < mine.size(); ++s) {
        float sum = 0;
        for (const GridSurface& t : theirs) sum += std::max(0.0f, Connect(mine[s], t));
        ShowSurface(int(s), sum > 0);
    }
}

// Null entries and parts without data still get an entry in first and boxes, because both are
// indexed by the position in parts.
void PlacedPart::UpdateAllConnected(const PartList& parts) {
    const NearParts index(parts);
    // Each part's surfaces on the grid, computed once: surfaces[first[i]..first[i + 1]), and
    // the box around them.
    std::vector<GridSurface> surfaces;
    std::vector<std::size_t> first;
    struct Box {
        Vec2 lo, hi;
        bool usable = false;  // false: a coordinate is no finite number, never "apart"
    };
    std::vector<Box> boxes;
    first.reserve(parts.size() + 1);
    boxes.reserve(parts.size());
    for (const auto& p : parts) {
        first.push_back(surfaces.size());
        if (p && p->partData) AddOnGrid(*p, surfaces);
        constexpr float inf = std::numeric_limits<float>::infinity();
        Box box{{inf, inf}, {-inf, -inf}, true};  // no surface: apart from everything
        for (std::size_t s = first.back(); s < surfaces.size(); ++s) {
            for (Vec2 c : {surfaces[s].start, surfaces[s].end}) {
                // One bad coordinate disqualifies the whole box, since min and max are unreliable
                // with NaN.
                box.usable = box.usable && IsFinite(c);
                box.lo = {std::min(box.lo.x, c.x), std::min(box.lo.y, c.y)};
                box.hi = {std::max(box.hi.x, c.x), std::max(box.hi.y, c.y)};
            }
        }
        boxes.push_back(box);
    }
    // The closing entry gives the last part an end too: parts with 2, 0 and 3 surfaces yield 0, 2,
    // 2, 5, so the third owns 2 to 4.
    first.push_back(surfaces.size());
    // Two surfaces attach only on one line (0.1 apart at most) and along a shared stretch, so
    // parts whose surface boxes are further apart than that have nothing to attach (0.2: well
    // clear of rounding at any coordinate a design may hold).
    const auto apart = [&](std::size_t i, std::size_t j) {
        const Box& a = boxes[i];
        const Box& b = boxes[j];
        // Answering "not apart" merely costs the exact test, while a wrong "apart" would lose an
        // attachment.
        if (!a.usable || !b.usable) return false;
        return b.lo.x > a.hi.x + 0.2f || a.lo.x > b.hi.x + 0.2f || b.lo.y > a.hi.y + 0.2f ||
               a.lo.y > b.hi.y + 0.2f;
    };
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        PlacedPart* part = parts[i].get();
        if (!part || !part->partIcon || !part->partData) continue;
        index.IndicesNear(i, near);
        near.erase(
            std::remove_if(near.begin(), near.end(), [&](std::size_t j) { return apart(i, j); }),
            near.end());
        for (std::size_t s = first[i]; s < first[i + 1]; ++s) {
            // Only whether any length attaches matters, and every length counts as >= 0.
            bool attached = false;
            for (std::size_t k = 0; k < near.size() && !attached; ++k)
                for (std::size_t t = first[near[k]]; t < first[near[k] + 1] && !attached; ++t)
                    attached = Connect(surfaces[s], surfaces[t]) > 0;
            part->ShowSurface(int(s - first[i]), attached);
        }
    }
}

// A sprite with surfaceId -1 follows no surface and is shown exactly when inverse is set. Others
// show on contact, or without contact when inverse: attached and inverse both true hides the node.
// Callers check partIcon and partData first.
void PlacedPart::ShowSurface(int surfaceA, bool attached) {
    for (const PartData::AttachmentSprite& sprite : partData->attachmentSprites) {
        if (sprite.surfaceId == -1)
            partIcon->SetActive(sprite.path, sprite.inverse);
        else if (sprite.surfaceId == surfaceA)
            partIcon->SetActive(sprite.path, attached != sprite.inverse);
    }
}

}  // namespace apo::design
