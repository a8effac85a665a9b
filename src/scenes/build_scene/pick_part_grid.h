#pragma once
// The picker: columns and rows of part icons in the upper left corner of the build scene, with
// tab buttons that switch between lists of parts. It lives on a plane nearer to the camera than
// the build plane; its position is its upper left corner on that plane and one cell is one unit.
// Column c, row r occupies [c, c + 1] x [-r - 1, -r] from that corner, the part's picture
// centred above its name; cells fill column by
// column (entry r + c * Rows()), using only as many rows as the selected list needs so that every
// column holds parts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/holding_part.h"
#include "design/orientation.h"
#include "design/part_icon.h"
#include "scenes/build_scene/picker_label.h"

namespace apo::design {

class PartCatalogue;
class PartData;

class PickPartGrid {
  public:
    // A tab: hit when the point lies between localPosition and localPosition + size on both axes
    // (either order, borders included), relative to the picker's corner.
    struct Button {
        std::string name;
        std::string caption;
        Vec2 localPosition;
        Vec2 size{1, 1};
        bool visible = true;
        std::function<void()> customEvent;
    };
    struct Icon {
        const PartData* partData = nullptr;
        std::unique_ptr<PartIcon> icon;  // position is local to the picker's corner
        Vec2 scale{1, 1};
        int column = 0, row = 0;
    };
    struct PickList {
        std::string name;  // the tab's caption
        std::vector<const PartData*> parts;
    };

    int width = 2;
    int height = 7;
    int selectedListId = 0;
    std::vector<PickList> pickList;
    Orientation orientation;
    std::vector<Icon> icons;
    std::vector<Button> buttons;
    // Upper left corner on the picker's plane (world x, y).
    Vec2 position;
    std::function<void(float volume)> clickSound;

    // The selected list, or none when the lists are empty.
    const PickList* SelectedList() const;
    // Ignored (logged) for an id that names no list.
    void SelectPickList(int newListId);
    void LoadIcons();
    void DeleteIcons();
    const Button* PointCastButtons(Vec2 mousePos) const;
    // A new part for the icon under mousePos (picker plane); mousePos0z is not used.
    std::optional<HoldingPart> TryTakePart(Vec2 mousePos, Vec2 mousePos0z) const;
    // The rows in use: enough for the selected list over all columns, at most height.
    int Rows() const;
    bool IsInsidePickArea(Vec2 mousePos) const;
    bool IsInsideDropArea(Vec2 mousePos) const;
    // The list index shown at a point of the pick area. A point on the right or bottom border
    // belongs to the last column or row, so it never names a part that is not shown there.
    int IndexAt(Vec2 mousePos) const;

    // One tab per group of part kinds, in display order; hidden pieces and empty tabs left out.
    // The part's picker scale: its authored scale, shrunk when the part, turned as the picker
    // turns its parts, would not fit the picture box of its cell (kCellFill wide, kPictureFill
    // high, above the name's band at the foot of the cell).
    static float IconScale(const PartData& d, const Orientation& turned = Orientation());
    static constexpr float kCellFill = 0.86f;
    static constexpr float kPictureFill = 0.9f - PickerLabels::kBand - 0.03f;
    // The picture box's centre in a cell, below the cell's upper left corner.
    static constexpr float kPictureCentreDown = 0.06f + kPictureFill / 2;

    static std::vector<PickList> DefaultLists(const PartCatalogue& catalogue);
    // Tab buttons above the icons for the current lists, selecting their list.
    void MakeTabButtons();
    // The top edge of the highest visible tab, relative to the corner (1 without tabs): the
    // picker's panel and anything framing it reach up to here.
    float TabsTop() const;
};

}  // namespace apo::design
