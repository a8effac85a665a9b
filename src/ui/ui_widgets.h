#pragma once
// Screen-space widgets for the menus: buttons laid out against the screen edges so a layout holds
// in portrait and landscape, drawn into the frame's draw list and pressed by a touch that begins
// and ends on them.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/services.h"
#include "platform/input/input.h"
#include "platform/render/draw_list.h"

namespace apo::game {

using engine::Vec2;

// Where a widget sits: anchor is a fraction of the screen (0,0 bottom-left .. 1,1 top-right),
// offset is in pixels from there, size in pixels.
struct ScreenRect {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset;
    Vec2 size{300, 90};

    // Bottom-left corner and size on a screen of this size.
    Vec2 Min(Vec2 screen) const {
        return {anchor.x * screen.x + offset.x - size.x / 2,
                anchor.y * screen.y + offset.y - size.y / 2};
    }
    bool Contains(Vec2 screen, Vec2 point) const {
        Vec2 min = Min(screen);
        return point.x >= min.x && point.x <= min.x + size.x && point.y >= min.y &&
               point.y <= min.y + size.y;
    }
};

struct Button {
    std::string name;     // for scripts and logs
    std::string caption;  // what the player reads
    ScreenRect rect;
    std::function<void()> onPress;
    bool dimmed = false;  // drawn at half alpha; still pressable (the action decides)
    bool visible = true;
    float textSize = 40;
    float clickVolume = 0.6f;  // the interface click when pressed; below 0 silent
};

// The pixel size of the screen the scene draws on (the renderer's output, 720 x 1280 when none).
Vec2 ScreenSize(engine::Services& services);

// The closed outline of a screen rectangle given by its bottom-left corner and size.
render::Line ScreenRectOutline(Vec2 min, Vec2 size, render::Color color, float width,
                               render::Sorting sorting);

// Draws a filled screen rectangle (bottom-left corner, size) with a border on top of it, at
// `order` and `order + 1` of the sorting layer; a border width of 0 or less draws no border.
void DrawPanel(render::DrawList& list, Vec2 min, Vec2 size, render::Color fill,
               render::Color border, int order, float borderWidth = 3, int layer = 0);

// Everything of one list added to another, moved to the given sorting layer.
void AddOnLayer(const render::DrawList& from, render::DrawList& to, int layer);

// A vertical gradient filling the screen behind everything else.
void DrawBackdrop(render::DrawList& list, Vec2 screen, render::Color top, render::Color bottom);

// A set of buttons on one node. Touches that begin on a button and end on the same button press
// it; while blocked (a dialog is open) nothing is pressed.
class ButtonPanel : public engine::Behaviour {
  public:
    std::vector<Button> buttons;
    int sortingOrder = 10;
    std::function<bool()> blocked;

    Button* Find(const std::string& name);
    void Update() override;
    void LateUpdate() override;

  private:
    int pressedIndex_[5] = {-1, -1, -1, -1, -1};
};

}  // namespace apo::game
