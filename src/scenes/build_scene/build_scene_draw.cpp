/*
 * Turns the state of a Build into sprites, lines, a mesh and texts on a draw list, afresh on each
 * call of DrawBuildScene. The backdrop, area, parts and picker are world items kept apart by the
 * header's layers, while buttons, panels and hints are in screen pixels and share one layer,
 * ordered by number. Places of the description, hint and readout come from build_panels; the code
 * here only fills them. Between calls nothing is kept but the list of loose parts, which is worked
 * out again when the design differs from the last one seen.
 */
#include "scenes/build_scene/build_scene_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/part_data.h"
#include "design/part_texts.h"
#include "game/language.h"
#include "scenes/build_scene/build.h"
#include "scenes/build_scene/build_panels.h"
#include "scenes/build_scene/loose_parts.h"
#include "scenes/build_scene/picker_label.h"
#include "ui/input_controller.h"
#include "ui/instruction_panel.h"
#include "ui/part_drawing.h"
#include "ui/save_menu.h"
#include "ui/touch_keyboard.h"
#include "ui/ui_widgets.h"

namespace apo::design {
namespace {

using render::Color;

// The pivot at {0, 0} makes `min` the lower left corner of the rectangle, so callers give a corner
// and a size, not a centre.
void WorldRect(render::DrawList& list, Vec2 min, Vec2 size, float z, Color color, int layer,
               int order) {
    render::Sprite s;
    s.space = render::Space::World;
    s.position = {min.x, min.y, z};
    s.pivot = {0, 0};
    s.size = size;
    s.color = color;
    s.sorting = {layer, order};
    list.Add(s);
}

// A panel of the Build scene's interface layer.
void ScreenRect(render::DrawList& list, Vec2 min, Vec2 size, Color fill, Color border, int order,
                float borderWidth) {
    game::DrawPanel(list, min, size, fill, border, order, borderWidth, kLayerHud);
}

void ScreenText(render::DrawList& list, std::string text, Vec2 at, float size, Color color,
                int order, render::Text::Align align = render::Text::Align::Center,
                render::Text::VAlign valign = render::Text::VAlign::Middle, float maxWidth = 0) {
    render::Text t;
    t.maxWidth = maxWidth;
    t.space = render::Space::Screen;
    std::erase(text, '\r');  // descriptions come with "\r\n" breaks
    t.text = std::move(text);
    t.position = {at.x, at.y, 0};
    t.size = size;
    t.color = color;
    t.align = align;
    t.valign = valign;
    t.sorting = {kLayerHud, order};
    list.Add(t);
}

// World texts cannot be measured when drawn: the size at which a line fits a width.
float FittedWorldSize(std::string_view text, float size, float width) {
    // The size is only ever lowered. A caption of 10 ems at size 0.36 would be 3.6 wide, so for a
    // width of 1.8 it comes out at 0.18; one that fits keeps its size. An empty text has no width,
    // takes the second branch and so is not divided by.
    const float ems = TextEms(text);
    return ems * size > width ? width / ems : size;
}

// The sky behind the build area: a world quad that fills the view (interface items would be
// drawn over the world).
void DrawBackdrop(render::DrawList& list, const Build& b) {
    const float d = b.camera.Distance();
    // Two opposite screen corners are carried into the world at the camera's distance, so the quad
    // follows every move and zoom of the camera. The 2 units of padding keep its edges outside the
    // view.
    const Vec2 lo = b.ScreenToWorld({0, 0}, d).XY(), hi = b.ScreenToWorld(b.screenSize, d).XY();
    const Vec2 pad{2, 2};
    render::Mesh m;
    m.space = render::Space::World;
    const Color top = Color::FromRgb(0x0b1424), bottom = Color::FromRgb(0x1f3550);
    // The corners run lower left, lower right, upper right, upper left, and the two triangles
    // below share the diagonal from the first to the third. Colours belong to the corners, so the
    // sky shades from light at the bottom to dark at the top.
    m.vertices = {{lo - pad, bottom, {}},
                  {{hi.x + pad.x, lo.y - pad.y}, bottom, {}},
                  {hi + pad, top, {}},
                  {{lo.x - pad.x, hi.y + pad.y}, top, {}}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.sorting = {kLayerBackdrop, 0};
    list.Add(std::move(m));
}

void DrawBuildArea(render::DrawList& list, const Build& b) {
    const float w = b.buildGrid.width(), h = b.buildGrid.height();
    const Vec2 origin = b.buildGrid.gridPosition;
    // The top half unit of the grid is left out of the picture: the fill, the upright lines and
    // the border end at this height, and the upper shade begins there.
    const float usable = h - 0.5f;
    WorldRect(list, origin, {w, usable}, 0, Color::FromRgb(0x233a57), kLayerArea, 0);
    // Fine lines every unit, stronger ones every five.
    for (int pass = 0; pass < 2; ++pass) {
        render::Line lines;
        for (int x = 0; x <= static_cast<int>(w); ++x) {
            // Pass 0 takes the lines that are not multiples of five, pass 1 those that are: x = 11
            // is drawn in the first, x = 10 in the second. The sorting order grows with the pass,
            // so strong lines lie over the fine ones they cross.
            if ((x % 5 == 0) != (pass == 1)) continue;
            render::Line l;
            l.space = render::Space::World;
            l.points = {origin + Vec2{float(x), 0}, origin + Vec2{float(x), usable}};
            l.width = pass == 1 ? 0.06f : 0.025f;
            l.color = Color::FromRgb(0x8fb8e8, pass == 1 ? 0.35f : 0.16f);
            l.sorting = {kLayerArea, 1 + pass};
            list.Add(l);
        }
        // The cast drops the fraction. With a grid 20 high the usable height is 19.5, so lines run
        // from 0 to 19 and the border alone marks the top edge.
        for (int y = 0; y <= static_cast<int>(usable); ++y) {
            if ((y % 5 == 0) != (pass == 1)) continue;
            render::Line l;
            l.space = render::Space::World;
            l.points = {origin + Vec2{0, float(y)}, origin + Vec2{w, float(y)}};
            l.width = pass == 1 ? 0.06f : 0.025f;
            l.color = Color::FromRgb(0x8fb8e8, pass == 1 ? 0.35f : 0.16f);
            l.sorting = {kLayerArea, 1 + pass};
            list.Add(l);
        }
    }
    // Shades over the space above and to the right of the area.
    const Color shade = Color::FromRgb(0x05080f, 0.55f);
    WorldRect(list, origin + Vec2{0, usable}, {w, 22}, 0, shade, kLayerArea, 3);
    // Starting at the floor, this shade is h + 22 - 0.5 high, which ends level with the upper one:
    // that starts at h - 0.5 and is 22 high. Both sort above the grid lines and below the border.
    WorldRect(list, origin + Vec2{w, 0}, {5, h + 22 - 0.5f}, 0, shade, kLayerArea, 3);
    render::Line border;
    border.space = render::Space::World;
    border.points = {origin, origin + Vec2{w, 0}, origin + Vec2{w, usable},
                     origin + Vec2{0, usable}};
    border.loop = true;
    border.width = 0.1f;
    border.color = Color::FromRgb(0xb8d4f5, 0.8f);
    border.sorting = {kLayerArea, 4};
    list.Add(border);
}

// A design from outside may lay parts on top of one another (the grid itself refuses overlaps),
// a thousand deep. A part whose whole area lies under kCoverDepth parts drawn after it cannot show
// through them and is left out, so the picture costs what a few layers cost. Half-unit cells.
constexpr int kCoverDepth = 3;

// Walks from the part drawn last to the one drawn first, so `cover` already counts what lies over
// a part when that part is judged. Of five equal parts on one spot, the last three find 0, 1 and 2
// layers above them and are drawn; the first two find at least 3 and are hidden. Positions stay
// relative to the grid, as only overlaps matter.
std::vector<bool> HiddenParts(const PartList& parts) {
    std::vector<bool> hidden(parts.size(), false);
    std::unordered_map<std::int64_t, int> cover;
    std::vector<std::int64_t> cells;
    for (std::size_t i = parts.size(); i-- > 0;) {
        const PlacedPart* part = parts[i].get();
        if (!part || !part->partData) continue;
        cells.clear();
        for (const PartData::Area& area : part->partData->areas) {
            if (area.hitboxOnly) continue;
            const Vec2 a = part->GetWorldPosition(area.start);
            const Vec2 c = part->GetWorldPosition(area.start + area.size);
            // A turned or flipped part can swap its corners, hence the min and max. Doubling gives
            // half-unit cells, and the 0.01 keeps rounding noise from claiming one more cell: an
            // area from 1 to 2 gives 2 up to 4, so cells 2 and 3, even if its edge comes out as
            // 0.9999.
            const int x0 = int(std::floor(std::min(a.x, c.x) * 2 + 0.01f));
            const int x1 = int(std::ceil(std::max(a.x, c.x) * 2 - 0.01f));
            const int y0 = int(std::floor(std::min(a.y, c.y) * 2 + 0.01f));
            const int y1 = int(std::ceil(std::max(a.y, c.y) * 2 - 0.01f));
            // A part larger than any grid holds is drawn as it is.
            if (std::int64_t(x1 - x0) * (y1 - y0) > 4096) return hidden;
            // One key holds both coordinates, x in the upper 32 bits and y in the lower. Casting y
            // to unsigned first keeps the sign bits of a negative y from spreading into the half
            // that belongs to x.
            for (int x = x0; x < x1; ++x)
                for (int y = y0; y < y1; ++y)
                    cells.push_back((std::int64_t(x) << 32) ^ std::uint32_t(y));
        }
        // A part with no visible area has to leave here: all_of is true for an empty list, which
        // would mark the part as hidden.
        if (cells.empty()) continue;
        hidden[i] = std::all_of(cells.begin(), cells.end(), [&](std::int64_t k) {
            auto it = cover.find(k);
            return it != cover.end() && it->second >= kCoverDepth;
        });
        // Counted after the part's own check, so that it does not cover itself. Hidden parts are
        // counted as well.
        for (std::int64_t k : cells) ++cover[k];
    }
    return hidden;
}

// Which parts are loose, worked out again only when the design changed.
struct PartKey {
    const PartData* data;
    // `turned` is the orientation applied to {1, 2}. As the two numbers differ, each mix of
    // quarter turns and flips gives its own result, such as {-1, 2} for a flip and {2, -1} for a
    // quarter turn; {1, 1} would come out alike for some of them.
    Vec2 position, turned;
    bool operator==(const PartKey& o) const {
        return data == o.data && position.x == o.position.x && position.y == o.position.y &&
               turned.x == o.turned.x && turned.y == o.turned.y;
    }
};

// The cache lives in function statics, so there is one for the whole program, and the returned
// reference holds its contents until a call with another design rewrites them. An empty slot still
// gets a key, which keeps the order and number of parts in the comparison. Building the key costs
// one pass over the parts per call; what a match saves is the call of LooseParts.
const std::vector<bool>& CachedLooseParts(const PartList& parts) {
    static std::vector<PartKey> lastKey;
    static std::vector<bool> loose;
    std::vector<PartKey> key;
    key.reserve(parts.size());
    for (const auto& part : parts)
        key.push_back(
            part ? PartKey{part->partData, part->position, part->orientation.Apply(Vec2{1, 2})}
                 : PartKey{nullptr, {0, 0}, {0, 0}});
    if (key == lastKey && loose.size() == parts.size()) return loose;
    lastKey = std::move(key);
    loose = LooseParts(parts);
    return loose;
}

void DrawGridParts(render::DrawList& list, const Build& b) {
    ArtPlacement p;
    p.forGrid = true;
    p.sortingLayer = kLayerGrid;
    // Pushed-aside parts are drawn faded behind the design.
    p.tint = Color::White().WithAlpha(0.45f);
    for (const auto& part : b.buildGrid.inactiveParts)
        if (part && part->partIcon && part->partData)
            DrawPartIcon(list, *part->partIcon, *part->partData, p);
    // Parts that would fall away at launch (joined to no part with control, or, with no
    // control part yet, touching nothing) are drawn red.
    const std::vector<bool>& loose = CachedLooseParts(b.buildGrid.parts);
    const std::vector<bool> hidden = HiddenParts(b.buildGrid.parts);
    for (std::size_t i = 0; i < b.buildGrid.parts.size(); ++i) {
        const auto& part = b.buildGrid.parts[i];
        // Set for each part, since `p` still carries the tint of the one before, or the faded tint
        // of the pushed-aside parts. The index is checked against `loose`, while `hidden` is made
        // as long as the parts list.
        p.tint = i < loose.size() && loose[i] ? Color::FromRgb(0xff6b5e) : Color::White();
        if (part && part->partIcon && part->partData && !hidden[i])
            DrawPartIcon(list, *part->partIcon, *part->partData, p);
    }
}

// A frame around the selected part's areas.
void DrawSelection(render::DrawList& list, const Build& b) {
    const PlacedPart* part = b.Selected();
    if (!part || !part->partData || part->partData->areas.empty()) return;
    Vec2 lo{0, 0}, hi{0, 0};
    bool first = true;
    for (const auto& area : part->partData->areas)
        for (Vec2 corner : {area.start, area.start + area.size}) {
            // GetWorldPosition gives a place relative to the grid, so the grid's own position is
            // added to reach the world.
            const Vec2 at = b.buildGrid.gridPosition + part->GetWorldPosition(corner);
            // The first corner replaces the zeros in both limits. Without this the frame would
            // always stretch to the world's origin.
            if (first) lo = hi = at;
            first = false;
            lo = {std::min(lo.x, at.x), std::min(lo.y, at.y)};
            hi = {std::max(hi.x, at.x), std::max(hi.y, at.y)};
        }
    const Vec2 pad{0.08f, 0.08f};
    lo = lo - pad;
    hi = hi + pad;
    render::Line frame;
    frame.space = render::Space::World;
    frame.points = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    frame.loop = true;
    frame.width = 0.08f;
    frame.color = Color::FromRgb(0xffd27f);
    frame.sorting = {kLayerGrid, 500};
    list.Add(frame);
}

void DrawPicker(render::DrawList& list, const Build& b) {
    const PickPartGrid& g = b.pickGrid;
    // The picker's depth is measured from the camera, and everything the picker draws uses it, so
    // its panel, cells, pictures and texts stay in one plane as the camera moves in and out.
    const float z = b.camera.position.z + b.PickerDistance();
    const Vec2 corner = g.position;
    const int rows = g.Rows();
    const float w = static_cast<float>(g.width), h = static_cast<float>(rows);
    // The corner is the picker's top left, with the rows going down from it. The panel starts 0.1
    // below the last row, and its height brings the top edge to PickerPanelTop above the corner,
    // behind the tabs.
    WorldRect(list, corner + Vec2{-0.1f, -h - 0.1f}, {w + 0.2f, h + 0.1f + PickerPanelTop(g)}, z,
              Color::FromRgb(0x0e1a2c, 0.92f), kLayerPicker, 0);
    // Each square is inset by 0.05 in a cell one unit wide. Column 2 of row 1 covers 2.05 to 2.95
    // to the right of the corner and 1.05 to 1.95 below it.
    for (int c = 0; c < g.width; ++c)
        for (int r = 0; r < rows; ++r)
            WorldRect(list, corner + Vec2{c + 0.05f, -r - 0.95f}, {0.9f, 0.9f}, z,
                      Color::FromRgb(0x1d3352, 0.9f), kLayerPicker, 1);
    // The tabs share one text size: the largest at which every caption fits its tab.
    float tabText = 0.36f;
    // The running size goes back in as the upper limit, so it can only shrink, and the order of
    // the tabs does not matter. A tab 0.5 high caps it at 0.3. Tabs that are not visible count
    // too, so the size stays the same when one is shown.
    for (const auto& button : g.buttons)
        tabText = FittedWorldSize(button.caption, std::min(tabText, button.size.y * 0.6f),
                                  button.size.x - 0.12f);
    for (std::size_t i = 0; i < g.buttons.size(); ++i) {
        const auto& button = g.buttons[i];
        if (!button.visible) continue;
        // The selected list is an index into all the buttons, so hidden tabs are passed over
        // without changing the count.
        const bool selected = static_cast<int>(i) == g.selectedListId;
        const Vec2 at = corner + button.localPosition;
        WorldRect(list, at + Vec2{0.03f, 0}, button.size - Vec2{0.06f, 0}, z,
                  selected ? Color::FromRgb(0x3d7bd1) : Color::FromRgb(0x22395c), kLayerPicker, 1);
        render::Text t;
        t.space = render::Space::World;
        t.text = button.caption;
        t.position = {at.x + button.size.x / 2, at.y + button.size.y / 2, z};
        t.size = tabText;
        t.align = render::Text::Align::Center;
        t.valign = render::Text::VAlign::Middle;
        t.sorting = {kLayerPicker, 3};
        list.Add(t);
    }
    // Every cell's name at one size, on up to two lines in the band under its picture.
    std::vector<std::string> names;
    // The names are gathered before any is drawn, because the common size depends on the whole
    // set. A part without a display text goes by the name in its data.
    for (const auto& icon : g.icons) {
        if (!icon.partData) continue;
        const std::string_view name = PartDisplayName(*icon.partData, game::Texts());
        names.push_back(name.empty() ? icon.partData->name : std::string(name));
    }
    const float labelSize = PickerLabelSize({names.begin(), names.end()});
    ArtPlacement p;
    p.z = z;
    p.sortingLayer = kLayerPicker;
    std::size_t named = 0;
    for (const auto& icon : g.icons) {
        if (!icon.icon) continue;
        p.position = corner + icon.icon->position;
        p.orientation = icon.icon->orientation;
        p.scale = icon.scale;
        p.sortingOffset = 10 + icon.icon->sortingOffset() - 50;
        DrawArt(list, icon.icon->root(), p);
        if (!icon.partData) continue;
        const std::vector<std::string> lines = LabelLines(names[named++], labelSize);
        render::Text t;
        t.space = render::Space::World;
        t.text = JoinLines(lines);
        // Two-line names stand centred in the band as one-line ones do.
        const float bandMiddle = corner.y - icon.row - 0.95f + PickerLabels::kBand / 2;
        // The 0.95 is the lower edge of the cell's square, so the name band stands on that edge
        // and the text is centred half a band above it. Column 2 puts the centre at 2.5.
        t.position = {corner.x + icon.column + 0.5f, bandMiddle, z};
        t.size = labelSize;
        t.color = Color::FromRgb(0xffe9a8);
        t.align = render::Text::Align::Center;
        t.valign = render::Text::VAlign::Middle;
        t.sorting = {kLayerPicker, 200};
        list.Add(t);
    }
}

void DrawHeldParts(render::DrawList& list, const Build& b) {
    ArtPlacement p;
    // This layer is above the picker's, so a part being dragged passes in front of the panel.
    p.sortingLayer = kLayerHeld;
    for (const auto& slot : b.holdingParts) {
        // Both the icon and the data are dereferenced below, so a slot that lacks either is passed
        // over, as an empty slot is.
        if (!slot || !slot->part || !slot->part->partIcon || !slot->part->partData) continue;
        DrawPartIcon(list, *slot->part->partIcon, *slot->part->partData, p);
    }
}

void DrawControls(render::DrawList& list, const Build& b, const game::InputController& input,
                  double now) {
    const Vec2 screen = b.screenSize;
    const auto& hidden = input.HiddenHolders();
    for (const auto& group : input.uIColliders)
        for (const auto& box : group.colliders) {
            // The keyboard's touch area is drawn by the keyboard itself.
            if (!box.active || box.name == game::TouchKeyboard::kKeyboardButton) continue;
            if (!box.holder.empty() &&
                std::find(hidden.begin(), hidden.end(), box.holder) != hidden.end())
                continue;
            Vec2 min, size;
            // Fills `min` and `size` in pixels. The scene view calls the same function to find the
            // room left by the controls, so what is drawn and what is kept free agree.
            game::InputController::ColliderRect(box, screen, input.uiScale, min, size);
            float alpha = 1;
            if (box.name == "Undo Button") alpha = b.buildGrid.undoIconAlpha;
            // Nothing to load: the load button is dimmed (it still says so when pressed).
            if (box.name == "Load Button" && game::SaveMenu::main &&
                !game::SaveMenu::main->CanLoad())
                alpha = 0.6f;
            const bool glow = now < box.glowUntil;
            const bool launch = box.name == "Launch Button";
            // The glow wins over the launch colour, so a launch button that was just pressed turns
            // blue until its glow ends and then goes back to green.
            const Color fill = glow     ? Color::FromRgb(0x5c9ae6)
                               : launch ? Color::FromRgb(0x2e7d32)
                                        : Color::FromRgb(0x1b2a44);
            ScreenRect(list, min, size, fill.WithAlpha(0.92f * alpha),
                       Color::FromRgb(0x7fb2ff, alpha), 0, 3 * input.uiScale);
            // The length is counted in bytes: "+" gets 56, "Launch" with its six gets 34, and
            // longer captions get 26.
            const float textSize = (box.caption.size() > 6    ? 26.0f
                                    : box.caption.size() <= 1 ? 56.0f
                                                              : 34.0f) *
                                   input.uiScale;
            // The text may take the button's width less 12, which leaves 6 on each side at scale
            // 1. The fading of the undo and load buttons reaches the caption through `alpha`.
            ScreenText(list, box.caption, min + size * 0.5f, textSize,
                       Color::White().WithAlpha(alpha), 2, render::Text::Align::Center,
                       render::Text::VAlign::Middle, size.x - 12 * input.uiScale);
        }
}

void DrawDescription(render::DrawList& list, const Build& b, float scale) {
    const auto panels = DescriptionPanelsOf(b, scale);
    if (!panels) return;
    const Vec2 min = panels->body.min, size = panels->body.size;
    const float nameHeight = panels->name.size.y;
    ScreenRect(list, panels->name.min, panels->name.size, Color::FromRgb(0x22395c, 0.96f),
               Color::FromRgb(0x7fb2ff), 10, 3 * scale);
    ScreenRect(list, min, size, Color::FromRgb(0x0e1a2c, 0.94f), Color::FromRgb(0x7fb2ff), 10,
               3 * scale);
    // The name strip stands directly on the body, so its middle is the top of the body plus half
    // the strip's height.
    ScreenText(list, b.description.partName, {min.x + 18 * scale, min.y + size.y + nameHeight / 2},
               32 * scale, Color::FromRgb(0xffd27f), 12, render::Text::Align::Left,
               render::Text::VAlign::Middle);
    // Unlike the name, this text keeps the default alignment of render::Text and is placed 10
    // below the body's top edge. Its own '\r' characters are removed here, as it does not go
    // through ScreenText.
    render::Text t;
    t.space = render::Space::Screen;
    t.text = b.description.partDescription;
    std::erase(t.text, '\r');
    t.position = {min.x + 18 * scale, min.y + size.y - 10 * scale, 0};
    // The font's lines are about 1.2 of its size apart: 26 gives the panel's 32 per line.
    t.size = 26 * scale;
    t.color = Color::FromRgb(0xd5e3f5);
    t.sorting = {kLayerHud, 12};
    list.Add(t);
}

void DrawHints(render::DrawList& list, const Build& b, float scale, double now,
               render::Renderer* renderer) {
    // Order 14 puts the hint over the description, at 10 to 12, and over the stage readout, at 8
    // and 9, should they meet.
    if (const auto hint = LayOutHint(b, scale, renderer))
        game::DrawCallout(list, hint->callout, hint->layout, kLayerHud, 14, now);
}

// The stage readout: one line per stage, the last stage on top as the rocket is stacked, the
// total below, on a dark panel low on the left above the hints.
void DrawStageReadout(render::DrawList& list, const Build& b, float scale) {
    const auto box = StageReadoutPanel(b, scale);
    if (!box) return;
    const float lineHeight = kReadoutLine * scale;
    const float textSize = kReadoutText * scale;
    const float width = box->size.x, height = box->size.y;
    const Vec2 min = box->min;
    ScreenRect(list, min, {width, height}, Color::FromRgb(0x0e1a2c, 0.8f),
               Color::FromRgb(0x7fb2ff, 0.6f), 8, 2 * scale);
    for (std::size_t i = 0; i < b.stageReadout.size(); ++i) {
        // The last entry of the readout is the total, and it alone gets the gold colour.
        const bool total = i + 1 == b.stageReadout.size();
        render::Text t;
        t.space = render::Space::Screen;
        t.text = b.stageReadout[i];
        // Lines are counted down from the top, each text at the middle of its line. At scale 1 the
        // first is 6 + 15 = 21 below the panel's top, the next 51, the third 81.
        t.position = {min.x + 12 * scale,
                      min.y + height - 6 * scale - lineHeight * (static_cast<float>(i) + 0.5f), 0};
        t.size = textSize;
        t.color = total ? Color::FromRgb(0xffd27f) : Color::FromRgb(0xd5e3f5);
        t.align = render::Text::Align::Left;
        t.valign = render::Text::VAlign::Middle;
        t.maxWidth = width - 24 * scale;
        t.sorting = {kLayerHud, 9};
        list.Add(t);
    }
}

}  // namespace

void DrawBuildScene(render::DrawList& list, const Build& b, const game::InputController& input,
                    double now, render::Renderer* renderer) {
    // The shorter side decides, so 720 by 1280 and 1280 by 720 both give 1, and a shorter side of
    // 1080 gives 1.5. DrawControls uses the router's uiScale instead, which the scene view sets by
    // the same formula before it draws.
    const float scale = std::min(b.screenSize.x, b.screenSize.y) / 720.0f;
    DrawBackdrop(list, b);
    DrawBuildArea(list, b);
    DrawGridParts(list, b);
    DrawSelection(list, b);
    DrawPicker(list, b);
    DrawHeldParts(list, b);
    DrawControls(list, b, input, now);
    DrawDescription(list, b, scale);
    DrawHints(list, b, scale, now, renderer);
    DrawStageReadout(list, b, scale);
}

}  // namespace apo::design
