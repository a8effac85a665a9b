#pragma once
// A part on the build grid (or a hypothetical one for a test, then without icon): its position,
// orientation and definition, and the geometric tests between two parts. Grid units.

#include <memory>
#include <vector>

#include "design/orientation.h"
#include "design/part_data.h"
#include "design/part_icon.h"

namespace apo::design {

class PlacedPart;
using PartList = std::vector<std::unique_ptr<PlacedPart>>;

class PlacedPart {
  public:
    std::unique_ptr<PartIcon> partIcon;
    Vec2 position;
    Orientation orientation;
    const PartData* partData = nullptr;

    PlacedPart() = default;
    PlacedPart(std::unique_ptr<PartIcon> partIcon_, Vec2 position_, Orientation orientation_,
               const PartData* partData_);

    // The same part without icon (undo snapshots, held parts).
    std::unique_ptr<PlacedPart> CopyWithoutIcon() const;
    static PartList CopyWithoutIcons(const PartList& parts);

    // Grid position of a part-local offset.
    Vec2 GetWorldPosition(Vec2 pos) const { return position + orientation.Apply(pos); }

    // Point a lies in an area of b widened by edge, borders included (hitbox areas count).
    static bool IsInside(Vec2 a, const PlacedPart& b, float edge);
    // Some non-hitbox area of a overlaps some non-hitbox area of b by more than 0.01 on both axes.
    static bool IsOverplaing(const PlacedPart& a, const PlacedPart& b);
    // Shared length of two attachment surfaces, rounded to half units; <= 0 means not attached.
    static float SurfacesConnect(const PlacedPart& partA,
                                 const PartData::AttachmentSurface& surfaceA,
                                 const PlacedPart& partB,
                                 const PartData::AttachmentSurface& surfaceB);
    // The same for parts given by position and orientation (flight joints use anchors).
    static float SurfacesConnect(Vec2 positionA, const Orientation& orientationA,
                                 const PartData::AttachmentSurface& surfaceA, Vec2 positionB,
                                 const Orientation& orientationB,
                                 const PartData::AttachmentSurface& surfaceB);

    // Whether two parts lie too far apart to touch or overlap (a cheap test before the exact ones).
    static bool FarApart(const PlacedPart& a, const PlacedPart& b);

    // With an icon: UpdateSuraface for each attachment surface in order.
    void UpdateConnected(const PartList& parts);
    // The same given the parts not FarApart from this one, in list order (see NearParts).
    void UpdateConnectedNear(const std::vector<const PlacedPart*>& near);
    // UpdateConnected for every part of the list against the others, in time linear in their
    // number.
    static void UpdateAllConnected(const PartList& parts);
    // Shows or hides the attachment sprites of surface surfaceA given the parts around.
    void UpdateSuraface(int surfaceA, const PartList& parts);

  private:
    void UpdateSuraface(int surfaceA, const std::vector<const PlacedPart*>& near);
    void ShowSurface(int surfaceA, bool attached);
};

}  // namespace apo::design
