#include "scenes/build_scene/build_panels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "scenes/build_scene/build.h"
#include "ui/save_menu.h"

namespace apo::design {
namespace {

// The bottom of the stage readout at interface scale 1, where no controls run along the bottom.
constexpr float kReadoutBottom = 196;

bool Meet(const ScreenPanel& a, const ScreenPanel& b) {
    return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x &&
           a.min.y < b.min.y + b.size.y && b.min.y < a.min.y + a.size.y;
}

}  // namespace

float TextEms(std::string_view text) {
    float ems = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        ems += c >= 0xE0 ? 1.0f : 0.52f;
    }
    return ems;
}

std::optional<DescriptionPanels> DescriptionPanelsOf(const Build& b, float scale) {
    if (!b.description.visible) return std::nullopt;
    const Vec2 size = b.description.backgroundSize * scale;
    const Vec2 screen = b.screenSize;
    const float nameHeight = 48 * scale;
    // Both hang under the top-right buttons (the save row and the share button under it).
    constexpr float kTopButtons = 215;
    const Vec2 min{screen.x - size.x - 16 * scale,
                   screen.y - size.y - nameHeight - kTopButtons * scale};
    return DescriptionPanels{{{min.x, min.y + size.y}, {size.x, nameHeight}}, {min, size}};
}

float PickerPanelTop(const PickPartGrid& g) {
    return std::max(1.05f, g.TabsTop() + 0.08f);
}

ScreenPanel PickerOnScreen(const Build& b) {
    const PickPartGrid& g = b.pickGrid;
    const float z = b.camera.position.z + b.PickerDistance();
    const float w = static_cast<float>(g.width), h = static_cast<float>(g.Rows());
    const Vec3 lo = b.camera.WorldToScreen({g.position.x - 0.1f, g.position.y - h - 0.1f, z});
    const Vec3 hi =
        b.camera.WorldToScreen({g.position.x + w + 0.1f, g.position.y + PickerPanelTop(g), z});
    const Vec2 min{std::min(lo.x, hi.x), std::min(lo.y, hi.y)};
    return {min, {std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)}};
}

std::optional<ScreenPanel> StageReadoutPanel(const Build& b, float scale) {
    if (b.stageReadout.empty()) return std::nullopt;
    float ems = 0;
    for (const std::string& line : b.stageReadout) ems = std::max(ems, TextEms(line));
    const BuildLayout& layout = b.Layout();
    // Beside the picker (landscape) it must stop short of the build area; its text shrinks to fit.
    const float left = 12 * scale;
    const float widest =
        layout.areaLeftPx > 0 ? layout.areaLeftPx - 12 * scale - left : b.screenSize.x * 0.6f;
    const float width =
        std::max(std::min(ems * kReadoutText * scale + 24 * scale, widest), 120 * scale);
    const float height =
        kReadoutLine * scale * static_cast<float>(b.stageReadout.size()) + 12 * scale;
    // Just over the bottom row of controls, under the foot of the build area, so that it never
    // covers the engines standing on the area's floor.
    const float bottomControls = layout.room.bottomControlsTop;
    const float bottom = bottomControls > 0 ? bottomControls + 10 * scale : kReadoutBottom * scale;
    ScreenPanel panel{{left, bottom}, {width, height}};
    const ScreenPanel picker = PickerOnScreen(b);
    if (Meet(panel, picker)) panel.min.x = picker.min.x + picker.size.x + 12 * scale;
    return panel;
}

std::optional<PlacedHint> LayOutHint(const Build& b, float scale, render::Renderer* renderer) {
    const Build::CustomEvent* hint = b.dragAndDropInstruction.visible ? &b.dragAndDropInstruction
                                     : b.buildInstruction.visible     ? &b.buildInstruction
                                                                      : nullptr;
    if (!hint || (game::SaveMenu::main && game::SaveMenu::main->Open())) return std::nullopt;
    const Vec2 screen = b.screenSize;
    game::Callout c;
    c.text = hint->text;
    c.textSize = 28 * scale;
    c.padding = 16 * scale;
    c.width = 340 * scale;
    if (hint == &b.dragAndDropInstruction) {
        // Beside the picker, pointing at it.
        const ScreenPanel picker = PickerOnScreen(b);
        c.targetMin = picker.min;
        c.targetSize = picker.size;
        c.anchor = {
            std::min(c.targetMin.x + c.targetSize.x + 40 * scale, screen.x - c.width - 16 * scale),
            c.targetMin.y + c.targetSize.y * 0.5f};
        c.pivot = {0, 0.5f};
    } else {
        // About the build area itself: low on the screen, clear of the picker, the
        // description panel and the stage readout.
        c.hasTarget = false;
        c.anchor = {screen.x * 0.62f, 150 * scale};
        c.pivot = {0.5f, 0};
    }
    game::CalloutLayout layout = game::LayOutCallout(c, game::TextWidthAt(renderer, c.textSize));
    // Left of the held part's description where the two would meet (landscape).
    if (const auto description = DescriptionPanelsOf(b, scale); description && !c.hasTarget) {
        if (Meet({layout.min, layout.size}, description->body)) {
            c.anchor.x = std::max(description->body.min.x - 12 * scale - layout.size.x * 0.5f,
                                  12 * scale + layout.size.x * 0.5f);
            layout = game::LayOutCallout(c, game::TextWidthAt(renderer, c.textSize));
        }
    }
    // Above the stage readout where the two would meet (portrait; landscape has room beside).
    if (const auto readout = StageReadoutPanel(b, scale); readout && !c.hasTarget) {
        if (Meet({layout.min, layout.size}, *readout)) {
            c.anchor.y = readout->min.y + readout->size.y + 12 * scale;
            layout = game::LayOutCallout(c, game::TextWidthAt(renderer, c.textSize));
        }
    }
    return PlacedHint{std::move(c), std::move(layout)};
}

std::vector<ScreenPanel> ShownPanels(const Build& b, float scale, render::Renderer* renderer) {
    std::vector<ScreenPanel> panels;
    if (const auto d = DescriptionPanelsOf(b, scale)) {
        panels.push_back(d->name);
        panels.push_back(d->body);
    }
    if (const auto readout = StageReadoutPanel(b, scale)) panels.push_back(*readout);
    if (const auto hint = LayOutHint(b, scale, renderer))
        panels.push_back({hint->layout.min, hint->layout.size});
    return panels;
}

}  // namespace apo::design
