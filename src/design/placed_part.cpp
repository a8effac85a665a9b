#include "design/placed_part.h"

#include <algorithm>
#include <cmath>

#include "design/utility.h"

namespace apo::design {

PlacedPart::PlacedPart(std::unique_ptr<PartIcon> partIcon_, Vec2 position_,
                       Orientation orientation_, const PartData* partData_)
    : partIcon(std::move(partIcon_)),
      position(position_),
      orientation(orientation_),
      partData(partData_) {}

std::unique_ptr<PlacedPart> PlacedPart::CopyWithoutIcon() const {
    return std::make_unique<PlacedPart>(nullptr, position, orientation.DeepCopy(), partData);
}

PartList PlacedPart::CopyWithoutIcons(const PartList& parts) {
    PartList copy;
    copy.reserve(parts.size());
    for (const auto& p : parts) copy.push_back(p->CopyWithoutIcon());
    return copy;
}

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

float PlacedPart::SurfacesConnect(Vec2 positionA, const Orientation& oA,
                                  const PartData::AttachmentSurface& sA, Vec2 positionB,
                                  const Orientation& oB, const PartData::AttachmentSurface& sB) {
    const Vec2 dA = oA.Apply(sA.size), dB = oB.Apply(sB.size);
    const bool horizontalA = std::fabs(dA.x) > 0.1f, horizontalB = std::fabs(dB.x) > 0.1f;
    if (horizontalA != horizontalB) return 0;
    const Vec2 pA = positionA + oA.Apply(sA.start), pB = positionB + oB.Apply(sB.start);
    if (horizontalA ? std::fabs(pA.y - pB.y) > 0.1f : std::fabs(pA.x - pB.x) > 0.1f) return 0;
    const Vec2 eA = positionA + oA.Apply(sA.start + sA.size);
    const Vec2 eB = positionB + oB.Apply(sB.start + sB.size);
    return horizontalA ? Utility::Overlap(pA.x, eA.x, pB.x, eB.x)
                       : Utility::Overlap(pA.y, eA.y, pB.y, eB.y);
}

float PlacedPart::SurfacesConnect(const PlacedPart& partA, const PartData::AttachmentSurface& sA,
                                  const PlacedPart& partB, const PartData::AttachmentSurface& sB) {
    return SurfacesConnect(partA.position, partA.orientation, sA, partB.position, partB.orientation,
                           sB);
}

bool PlacedPart::FarApart(const PlacedPart& a, const PlacedPart& b) {
    if (!a.partData || !b.partData) return true;
    // Surfaces within 0.1 of each other still attach.
    const float reach = a.partData->Reach() + b.partData->Reach() + 0.2f;
    return (a.position - b.position).SqrLength() > reach * reach;
}

namespace {

std::vector<const PlacedPart*> Near(const PlacedPart& self, const PartList& parts) {
    std::vector<const PlacedPart*> near;
    for (const auto& b : parts)
        if (b && b.get() != &self && !PlacedPart::FarApart(self, *b)) near.push_back(b.get());
    return near;
}

}  // namespace

void PlacedPart::UpdateConnected(const PartList& parts) {
    if (!partIcon || !partData) return;
    const std::vector<const PlacedPart*> near = Near(*this, parts);
    for (std::size_t s = 0; s < partData->attachmentSurfaces.size(); ++s)
        UpdateSuraface(int(s), near);
}

void PlacedPart::UpdateSuraface(int surfaceA, const PartList& parts) {
    if (!partIcon || !partData) return;
    UpdateSuraface(surfaceA, Near(*this, parts));
}

void PlacedPart::UpdateSuraface(int surfaceA, const std::vector<const PlacedPart*>& near) {
    if (!partIcon || !partData || surfaceA < 0 ||
        std::size_t(surfaceA) >= partData->attachmentSurfaces.size())
        return;
    const PartData::AttachmentSurface& mine = partData->attachmentSurfaces[std::size_t(surfaceA)];
    float sum = 0;
    for (const PlacedPart* b : near)
        for (const PartData::AttachmentSurface& t : b->partData->attachmentSurfaces)
            sum += std::max(0.0f, SurfacesConnect(*this, mine, *b, t));
    for (const PartData::AttachmentSprite& sprite : partData->attachmentSprites) {
        if (sprite.surfaceId == -1)
            partIcon->SetActive(sprite.path, sprite.inverse);
        else if (sprite.surfaceId == surfaceA)
            partIcon->SetActive(sprite.path, (sum > 0) != sprite.inverse);
    }
}

}  // namespace apo::design
