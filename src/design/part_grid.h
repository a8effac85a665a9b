#pragma once
// The build area and the parts on it: active parts (the design) and parts pushed aside by a
// newer part dropped on top, which come back once their space is free. Keeps parts inside the
// area, shows attachments, keeps 15 undo snapshots, loads designs, answers the launch checks
// and positions designs for launch. Grid units, origin at the lower left corner of the area.
// Knows no scene: icons come from an IconFactory, the click sound and the undo picture are
// callbacks.

#include <functional>
#include <optional>
#include <vector>

#include "design/build_save.h"
#include "design/holding_part.h"
#include "design/placed_part.h"

namespace apo::design {

class PartCatalogue;

class PartGrid {
  public:
    struct UndoSave {
        PartList parts;
        PartList innactiveParts;
        UndoSave(const PartList& parts_, const PartList& innactiveParts_);
        UndoSave(UndoSave&&) = default;
        UndoSave& operator=(UndoSave&&) = default;
    };

    // Sizes and places of the grid pictures and shades (world units).
    struct Pictures {
        Vec2 gridSprite1Size, gridSprite1Position, gridSprite2Size;
        Vec2 topShadePosition;
        Vec3 topShadeScale;
        Vec2 rightShadePosition;
        Vec3 rightShadeScale;
    };

    static constexpr std::size_t kMaxUndoSaves = 15;
    static constexpr float kUndoAlphaAvailable = 0.9f;
    static constexpr float kUndoAlphaEmpty = 0.6f;

    explicit PartGrid(Vec2 buildGridSizeExtended = {30, 40});

    Vec2 buildGridSizeExtended;
    // The grid's world position (the scene puts it at the origin).
    Vec2 gridPosition;
    PartList parts;
    PartList inactiveParts;
    std::vector<UndoSave> undoSaves;
    // The undo picture's alpha: 0.9 while an undo is available, else 0.6.
    float undoIconAlpha = kUndoAlphaEmpty;

    float width() const { return buildGridSizeExtended.x; }
    float height() const { return buildGridSizeExtended.y; }

    // Icons are made through the factory; without one, plain PartIcons are made.
    void SetIconFactory(IconFactory* factory) { iconFactory_ = factory; }
    // Called with a volume when the grid plays the click sound.
    std::function<void(float volume)> onClickSound;

    Pictures SetBuildGridSize() const;

    void PlacePart(std::unique_ptr<PlacedPart> newPart, bool placeActive);
    // Whether part overlaps any active part.
    bool Overlap(const PlacedPart& part) const;
    void ClampToLimits(PlacedPart& part) const;
    // Removes and destroys a part of either list; the pointer is invalid afterwards.
    void RemovePart(const PlacedPart* partToRemove);
    // Picks up the part under a world point; nullopt on empty space (then no undo snapshot).
    std::optional<HoldingPart> TryTakePart(Vec2 mousePos, bool remove);
    static PlacedPart* PointCastParts(Vec2 pointPositionLocal, const PartList& castParts);
    void UpdateInactive();
    void UpdateAllConnections();
    void CreateUndoSave();
    void Undo();
    void LoadBuild(PartList newParts, PartList newInactiveParts);
    void ClearBuildSpace();

    // Bounding box of every area of every part; min and max stay as passed for an empty list.
    static void GetMinMax(const PartList& parts, Vec2& min, Vec2& max);
    // Moves a design's records so that its lowest point is at y = 0 and it straddles x = 0 on
    // whole half units. Unknown part names do not count for the bounds but still move.
    static void PositionForLaunch(std::vector<BuildSave::PlacedPartSave>& parts,
                                  const PartCatalogue& partDatabase, int rotation);
    // Centres a design's records on targetCenter; size is set to their extent.
    static void CenterToPositon(std::vector<BuildSave::PlacedPartSave>& parts,
                                const PartCatalogue& partDatabase, Vec2& size, Vec2 targetCenter);

    void LoadAllIcons();
    void DeleteAllIcons();

    // Launch checks over the active parts.
    bool HasAnyParts() const { return !parts.empty(); }
    bool HasControlAuthority() const;
    bool HasParachute() const;
    float GetMass() const;  // tonnes
    // Thrust of engines whose interstage cover is hidden (kN).
    float GetThrust() const;
    float GetTWR() const;

  private:
    std::unique_ptr<PartIcon> MakeIcon(const PlacedPart& part, int sortingOffset);
    void SetUndoAlpha(float alpha);
    void PlayClick(float volume);
    // Refreshes the attachment sprites of every active part a surface of `part` touches.
    void UpdateNeighboursOf(const PlacedPart& part);

    IconFactory* iconFactory_ = nullptr;
};

}  // namespace apo::design
