#include "scenes/build_scene/build_scene_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "design/part_data.h"
#include "scenes/build_scene/build.h"
#include "ui/input_controller.h"
#include "ui/part_drawing.h"
#include "ui/save_menu.h"
#include "ui/ui_widgets.h"

namespace apo::design {
namespace {

using render::Color;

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

void ScreenRect(render::DrawList& list, Vec2 min, Vec2 size, Color fill, Color border, int order,
                float borderWidth) {
    render::Sprite s;
    s.space = render::Space::Screen;
    s.position = {min.x, min.y, 0};
    s.pivot = {0, 0};
    s.size = size;
    s.color = fill;
    s.sorting = {kLayerHud, order};
    list.Add(s);
    if (borderWidth <= 0) return;
    list.Add(game::ScreenRectOutline(min, size, border, borderWidth, {kLayerHud, order + 1}));
}

void ScreenText(render::DrawList& list, std::string text, Vec2 at, float size, Color color,
                int order, render::Text::Align align = render::Text::Align::Center,
                render::Text::VAlign valign = render::Text::VAlign::Middle) {
    render::Text t;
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

// The sky behind the build area: a world quad that fills the view (interface items would be
// drawn over the world).
void DrawBackdrop(render::DrawList& list, const Build& b) {
    const float d = b.camera.Distance();
    const Vec2 lo = b.ScreenToWorld({0, 0}, d).XY(), hi = b.ScreenToWorld(b.screenSize, d).XY();
    const Vec2 pad{2, 2};
    render::Mesh m;
    m.space = render::Space::World;
    const Color top = Color::FromRgb(0x0b1424), bottom = Color::FromRgb(0x1f3550);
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
    const float usable = h - 0.5f;
    WorldRect(list, origin, {w, usable}, 0, Color::FromRgb(0x233a57), kLayerArea, 0);
    // Fine lines every unit, stronger ones every five.
    for (int pass = 0; pass < 2; ++pass) {
        render::Line lines;
        for (int x = 0; x <= static_cast<int>(w); ++x) {
            if ((x % 5 == 0) != (pass == 1)) continue;
            render::Line l;
            l.space = render::Space::World;
            l.points = {origin + Vec2{float(x), 0}, origin + Vec2{float(x), usable}};
            l.width = pass == 1 ? 0.06f : 0.025f;
            l.color = Color::FromRgb(0x8fb8e8, pass == 1 ? 0.35f : 0.16f);
            l.sorting = {kLayerArea, 1 + pass};
            list.Add(l);
        }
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

void DrawGridParts(render::DrawList& list, const Build& b) {
    ArtPlacement p;
    p.forGrid = true;
    p.sortingLayer = kLayerGrid;
    // Pushed-aside parts are drawn faded behind the design.
    p.tint = Color::White().WithAlpha(0.45f);
    for (const auto& part : b.buildGrid.inactiveParts)
        if (part && part->partIcon && part->partData)
            DrawPartIcon(list, *part->partIcon, *part->partData, p);
    p.tint = Color::White();
    for (const auto& part : b.buildGrid.parts)
        if (part && part->partIcon && part->partData)
            DrawPartIcon(list, *part->partIcon, *part->partData, p);
}

void DrawPicker(render::DrawList& list, const Build& b) {
    const PickPartGrid& g = b.pickGrid;
    const float z = b.camera.position.z + b.settings.pickMenuDistance;
    const Vec2 corner = g.position;
    const float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
    WorldRect(list, corner + Vec2{-0.1f, -h - 0.1f}, {w + 0.2f, h + 1.15f}, z,
              Color::FromRgb(0x0e1a2c, 0.92f), kLayerPicker, 0);
    for (int c = 0; c < g.width; ++c)
        for (int r = 0; r < g.height; ++r)
            WorldRect(list, corner + Vec2{c + 0.05f, -r - 0.95f}, {0.9f, 0.9f}, z,
                      Color::FromRgb(0x1d3352, 0.9f), kLayerPicker, 1);
    for (std::size_t i = 0; i < g.buttons.size(); ++i) {
        const auto& button = g.buttons[i];
        if (!button.visible) continue;
        const bool selected = static_cast<int>(i) == g.selectedListId;
        const Vec2 at = corner + button.localPosition;
        WorldRect(list, at + Vec2{0.03f, 0}, button.size - Vec2{0.06f, 0}, z,
                  selected ? Color::FromRgb(0x3d7bd1) : Color::FromRgb(0x22395c), kLayerPicker, 1);
        render::Text t;
        t.space = render::Space::World;
        t.text = button.caption;
        t.position = {at.x + button.size.x / 2, at.y + button.size.y / 2, z};
        t.size = std::min(0.36f, button.size.y * 0.6f);
        t.align = render::Text::Align::Center;
        t.valign = render::Text::VAlign::Middle;
        t.sorting = {kLayerPicker, 3};
        list.Add(t);
    }
    ArtPlacement p;
    p.z = z;
    p.sortingLayer = kLayerPicker;
    for (const auto& icon : g.icons) {
        if (!icon.icon) continue;
        p.position = corner + icon.icon->position;
        p.orientation = icon.icon->orientation;
        p.scale = icon.scale;
        p.sortingOffset = 10 + icon.icon->sortingOffset() - 50;
        DrawArt(list, icon.icon->root(), p);
    }
}

void DrawHeldParts(render::DrawList& list, const Build& b) {
    ArtPlacement p;
    p.sortingLayer = kLayerHeld;
    for (const auto& slot : b.holdingParts) {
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
            if (!box.active) continue;
            if (!box.holder.empty() &&
                std::find(hidden.begin(), hidden.end(), box.holder) != hidden.end())
                continue;
            Vec2 min, size;
            game::InputController::ColliderRect(box, screen, input.uiScale, min, size);
            float alpha = 1;
            if (box.name == "Undo Button") alpha = b.buildGrid.undoIconAlpha;
            // Nothing to load: the load button is dimmed (it still says so when pressed).
            if (box.name == "Load Button" && game::SaveMenu::main &&
                !game::SaveMenu::main->CanLoad())
                alpha = 0.6f;
            const bool glow = now < box.glowUntil;
            const bool launch = box.name == "Launch Button";
            const Color fill = glow     ? Color::FromRgb(0x5c9ae6)
                               : launch ? Color::FromRgb(0x2e7d32)
                                        : Color::FromRgb(0x1b2a44);
            ScreenRect(list, min, size, fill.WithAlpha(0.92f * alpha),
                       Color::FromRgb(0x7fb2ff, alpha), 0, 3 * input.uiScale);
            const float textSize = (box.caption.size() > 6    ? 26.0f
                                    : box.caption.size() <= 1 ? 56.0f
                                                              : 34.0f) *
                                   input.uiScale;
            ScreenText(list, box.caption, min + size * 0.5f, textSize,
                       Color::White().WithAlpha(alpha), 2);
        }
}

void DrawDescription(render::DrawList& list, const Build& b, float scale) {
    if (!b.description.visible) return;
    const Vec2 size = b.description.backgroundSize * scale;
    const Vec2 screen = b.screenSize;
    const float nameHeight = 48 * scale;
    // The name on a strip above the panel; the panel holds the description's lines.
    const Vec2 min{screen.x - size.x - 16 * scale, screen.y - size.y - nameHeight - 16 * scale};
    ScreenRect(list, {min.x, min.y + size.y}, {size.x, nameHeight}, Color::FromRgb(0x22395c, 0.96f),
               Color::FromRgb(0x7fb2ff), 10, 3 * scale);
    ScreenRect(list, min, size, Color::FromRgb(0x0e1a2c, 0.94f), Color::FromRgb(0x7fb2ff), 10,
               3 * scale);
    ScreenText(list, b.description.partName, {min.x + 18 * scale, min.y + size.y + nameHeight / 2},
               32 * scale, Color::FromRgb(0xffd27f), 12, render::Text::Align::Left,
               render::Text::VAlign::Middle);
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

void DrawHints(render::DrawList& list, const Build& b, float scale) {
    const Build::CustomEvent* hint = b.dragAndDropInstruction.visible ? &b.dragAndDropInstruction
                                     : b.buildInstruction.visible     ? &b.buildInstruction
                                                                      : nullptr;
    if (!hint) return;
    const Vec2 screen = b.screenSize;
    // Low on the screen, clear of the picker and the description panel.
    const Vec2 at{screen.x * 0.62f, 170 * scale};
    ScreenText(list, hint->text, at, 30 * scale, Color::FromRgb(0xffe9a8), 14);
}

}  // namespace

void DrawBuildScene(render::DrawList& list, const Build& b, const game::InputController& input,
                    double now) {
    const float scale = std::min(b.screenSize.x, b.screenSize.y) / 720.0f;
    DrawBackdrop(list, b);
    DrawBuildArea(list, b);
    DrawGridParts(list, b);
    DrawPicker(list, b);
    DrawHeldParts(list, b);
    DrawControls(list, b, input, now);
    DrawDescription(list, b, scale);
    DrawHints(list, b, scale);
}

}  // namespace apo::design
