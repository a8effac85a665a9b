/*
 * Runs the part picker: it groups catalogue parts into lists, lays out the selected list as scaled
 * icons, and turns a point on the picker plane into a tab or a newly held part. Drawing layout and
 * hit testing both go through Rows() and the same column-first index, so they must change
 * together. pickList has to be filled before MakeTabButtons and LoadIcons, which build from it;
 * changing the list, the orientation or the grid size afterwards leaves the icons stale until
 * LoadIcons runs again.
 */
#include "scenes/build_scene/pick_part_grid.h"

#include <algorithm>
#include <cmath>

#include "design/part_catalogue.h"
#include "design/part_data.h"
#include "design/utility.h"
#include "game/language.h"
#include "platform/log/log.h"

namespace apo::design {

const PickPartGrid::PickList* PickPartGrid::SelectedList() const {
    if (selectedListId < 0 || selectedListId >= static_cast<int>(pickList.size())) return nullptr;
    return &pickList[static_cast<std::size_t>(selectedListId)];
}

// A bad id leaves the old selection and its icons in place.
void PickPartGrid::SelectPickList(int newListId) {
    if (newListId < 0 || newListId >= static_cast<int>(pickList.size())) {
        log::Warning("picker: no list ", newListId);
        return;
    }
    selectedListId = newListId;
    LoadIcons();
}

void PickPartGrid::DeleteIcons() {
    icons.clear();
}

namespace {

// The part's extent in part-local units, turned: lowest and highest corner.
void TurnedBounds(const PartData& d, const Orientation& turned, Vec2& lo, Vec2& hi) {
    lo = hi = Vec2{0, 0};
    bool first = true;
    for (const auto& area : d.areas)
        for (Vec2 corner :
             {area.start, area.start + area.size, Vec2{area.start.x + area.size.x, area.start.y},
              Vec2{area.start.x, area.start.y + area.size.y}}) {
            const Vec2 at = turned.Apply(corner);
            // The first corner replaces the initial zero, so a part lying wholly to one side of
            // its origin is not stretched to reach it. A part without areas keeps zero bounds.
            if (first) lo = hi = at;
            first = false;
            lo = {std::min(lo.x, at.x), std::min(lo.y, at.y)};
            hi = {std::max(hi.x, at.x), std::max(hi.y, at.y)};
        }
}

}  // namespace

// Each fill is the scaled extent divided by the room for it, and the worse one sets the shrink. A
// part 4.3 wide at scale 0.4 fills 1.72 / 0.86 = 2 times the width, so if height is no tighter its
// scale becomes 0.2.
float PickPartGrid::IconScale(const PartData& d, const Orientation& turned) {
    Vec2 lo, hi;
    TurnedBounds(d, turned, lo, hi);
    const float fillX = (hi.x - lo.x) * d.pickGridScale / kCellFill;
    const float fillY = (hi.y - lo.y) * d.pickGridScale / kPictureFill;
    const float over = std::max(fillX, fillY);
    // Written as a negation so that a NaN also keeps the authored scale.
    if (!(over > 1)) return d.pickGridScale;
    return d.pickGridScale / over;
}

int PickPartGrid::Rows() const {
    const PickList* list = SelectedList();
    if (!list || width <= 0) return height;
    // Division rounded up: 9 parts in 2 columns need (9 + 1) / 2 = 5 rows. The early return above
    // keeps a zero width from dividing here, and the upper bound of at least 1 keeps the clamp's
    // limits in order.
    const long long needed =
        (static_cast<long long>(list->parts.size()) + width - 1) / static_cast<long long>(width);
    return static_cast<int>(std::clamp<long long>(needed, 1, std::max(1, height)));
}

void PickPartGrid::LoadIcons() {
    DeleteIcons();
    const PickList* list = SelectedList();
    if (!list) return;
    const int rows = Rows();
    for (int c = 0; c < width; ++c) {
        for (int r = 0; r < rows; ++r) {
            // Columns fill first: with 5 rows, column 1 row 3 shows entry 8. A list longer than
            // width * rows has its tail left without icons.
            const std::size_t i = static_cast<std::size_t>(r + c * rows);
            if (i >= list->parts.size()) continue;
            const PartData* d = list->parts[i];
            if (!d) continue;
            Icon icon;
            icon.partData = d;
            icon.column = c;
            icon.row = r;
            icon.icon = std::make_unique<PartIcon>(*d, 50);
            const float scale = IconScale(*d, orientation);
            // The picture's middle sits at the middle of the cell's picture box.
            Vec2 lo, hi;
            TurnedBounds(*d, orientation, lo, hi);
            // The part's origin need not be its middle, so the scaled middle of its bounds is
            // subtracted. Bounds (0, 0) to (2, 4) at scale 0.2 shift the origin by (-0.2, -0.4)
            // from the box's centre.
            icon.icon->position =
                Vec2{c + 0.5f, -r - kPictureCentreDown} - (lo + hi) * (0.5f * scale);
            icon.icon->orientation = orientation;
            icon.scale = Vec2{1, 1} * scale;
            for (const auto& sprite : d->attachmentSprites)
                icon.icon->SetActive(sprite.path, sprite.showInPick);
            icons.push_back(std::move(icon));
        }
    }
}

// Where visible buttons overlap or share a border, the earlier one wins. The pointer refers into
// buttons, so rebuilding the tabs invalidates it.
const PickPartGrid::Button* PickPartGrid::PointCastButtons(Vec2 mousePos) const {
    for (const Button& b : buttons) {
        if (!b.visible) continue;
        const Vec2 p = position + b.localPosition;
        if (Utility::IsInsideRange(mousePos.x, p.x, p.x + b.size.x, true) &&
            Utility::IsInsideRange(mousePos.y, p.y, p.y + b.size.y, true))
            return &b;
    }
    return nullptr;
}

bool PickPartGrid::IsInsidePickArea(Vec2 mousePos) const {
    const Vec2 local = mousePos - position;
    return local.x >= 0 && local.x <= static_cast<float>(width) &&
           local.y >= -static_cast<float>(Rows()) && local.y <= 0;
}

// Wider than the pick area: it uses the full height instead of the rows in use, and adds 2 units
// to the left and above and 1 below, but nothing on the right.
bool PickPartGrid::IsInsideDropArea(Vec2 mousePos) const {
    const Vec2 local = mousePos - position;
    return local.x >= -2 && local.x <= static_cast<float>(width) &&
           local.y >= -static_cast<float>(height) - 1 && local.y <= 2;
}

// Needs width and the row count to be at least 1, or the clamp limits cross; TryTakePart checks
// this first. With 2 columns and 5 rows, the border point (2, -1.5) clamps to column 1, row 1,
// entry 6. The result can still lie past the end of the list.
int PickPartGrid::IndexAt(Vec2 mousePos) const {
    const Vec2 local = mousePos - position;
    const int column = std::clamp(static_cast<int>(std::trunc(local.x)), 0, width - 1);
    const int rows = Rows();
    const int row = std::clamp(static_cast<int>(std::trunc(-local.y)), 0, rows - 1);
    return row + rows * column;
}

std::optional<HoldingPart> PickPartGrid::TryTakePart(Vec2 mousePos, Vec2 /*mousePos0z*/) const {
    if (width <= 0 || height <= 0 || !IsInsidePickArea(mousePos)) return std::nullopt;
    const PickList* list = SelectedList();
    if (!list) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(IndexAt(mousePos));
    if (i >= list->parts.size() || !list->parts[i]) return std::nullopt;
    // Sounded after all the checks, so a click on an empty cell stays silent.
    if (clickSound) clickSound(0.2f);
    const PartData* d = list->parts[i];
    // The centre of rotation is turned with the part before it is subtracted, so the offset
    // matches the orientation the part is held in.
    const Vec2 offset = Vec2{0, 2} - orientation.Apply(d->centerOfRotation);
    return HoldingPart(
        offset, std::make_unique<PlacedPart>(nullptr, Vec2{0, 0}, orientation.DeepCopy(), d));
}

namespace {

struct Tab {
    const char* captionKey;
    std::vector<std::string_view> kinds;
};

// Which kinds go on which tab, in display order.
const std::vector<Tab>& Tabs() {
    static const std::vector<Tab> tabs = {
        {"build.tabCommand", {"pod", "probe", "parachute", "docking-port", "reaction-wheel"}},
        {"build.tabFuel", {"tank", "battery", "generator"}},
        {"build.tabEngines", {"engine", "booster", "rcs"}},
        {"build.tabStructure",
         {"separator", "side-separator", "fairing", "nose-cone", "structural", "leg", "wheel"}},
    };
    return tabs;
}

}  // namespace

// Within a tab, parts follow the order of its kinds, then catalogue order. The lists keep plain
// pointers to parts the catalogue owns, so it must outlive them.
std::vector<PickPartGrid::PickList> PickPartGrid::DefaultLists(const PartCatalogue& catalogue) {
    std::vector<PickList> lists;
    std::vector<const PartData*> placed;
    for (const Tab& tab : Tabs()) {
        PickList list{game::Caption(tab.captionKey), {}};
        for (std::string_view kind : tab.kinds)
            for (const auto& d : catalogue.parts())
                if (!d->hidden && d->kind == kind) {
                    list.parts.push_back(d.get());
                    placed.push_back(d.get());
                }
        // Dropping empty tabs shifts later ones down, so a list id is a position in this result,
        // not in Tabs().
        if (!list.parts.empty()) lists.push_back(std::move(list));
    }
    // A kind no tab names still gets offered.
    PickList rest{game::Caption("build.tabOther"), {}};
    for (const auto& d : catalogue.parts())
        if (!d->hidden && std::find(placed.begin(), placed.end(), d.get()) == placed.end())
            rest.parts.push_back(d.get());
    if (!rest.parts.empty()) lists.push_back(std::move(rest));
    return lists;
}

float PickPartGrid::TabsTop() const {
    float top = 1;
    bool any = false;
    for (const Button& b : buttons) {
        if (!b.visible) continue;
        // A negative height hangs down from localPosition, whose y is then the top edge.
        const float edge = b.localPosition.y + std::max(b.size.y, 0.0f);
        // The first visible tab replaces the default of 1 even when its edge is lower.
        top = any ? std::max(top, edge) : edge;
        any = true;
    }
    return top;
}

void PickPartGrid::MakeTabButtons() {
    buttons.clear();
    const int count = static_cast<int>(pickList.size());
    if (count == 0) return;
    // Tabs one unit wide, as many in a row as the picker has columns, stacked above the icons.
    const int perRow = std::max(1, std::min(count, width));
    const int rows = (count + perRow - 1) / perRow;
    const float w = static_cast<float>(width) / static_cast<float>(perRow);
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, column = i % perRow;
        Button b;
        b.name = "Tab " + std::to_string(i);
        b.caption = pickList[static_cast<std::size_t>(i)].name;
        b.localPosition = {w * static_cast<float>(column),
                           0.1f + 0.7f * static_cast<float>(rows - 1 - row)};
        b.size = {w, 0.62f};
        // The callback holds this picker's address and a list index, so the tabs must be made
        // again if the picker moves or its lists change.
        b.customEvent = [this, i] { SelectPickList(i); };
        buttons.push_back(std::move(b));
    }
}

}  // namespace apo::design
