#pragma once
// How an instruction overlay looks: a framed panel of wrapped text, an arrow from the panel's
// edge to the control it explains, and a pulsing frame around that control. Screen pixels,
// origin bottom-left, y up; sizes already multiplied by the interface scale.

#include <optional>
#include <string>
#include <vector>

#include "platform/render/draw_list.h"
#include "ui/text_wrap.h"

namespace apo::game {

using engine::Vec2;

struct Callout {
    std::string text;
    // The panel is placed so that its point at `pivot` (0..1 of its size) lies at `anchor`.
    Vec2 anchor;
    Vec2 pivot{0, 0};
    float width = 300;
    float textSize = 26;
    float padding = 14;
    // The control explained; a zero size points at a spot (a part of the craft).
    Vec2 targetMin;
    Vec2 targetSize;
    bool hasTarget = true;
    // Where the arrow ends when it must reach the control from one side (clear of neighbours);
    // by default it ends at the control's edge facing the panel.
    std::optional<Vec2> aim;
};

struct CalloutLayout {
    Vec2 min, size;  // the panel
    std::vector<std::string> lines;
    bool arrow = false;
    Vec2 arrowFrom, arrowTo;
};

CalloutLayout LayOutCallout(const Callout& callout, const TextWidth& width);

// Drawn on `layer`, orders from `order` up; `now` (seconds) drives the pulse of the frame.
void DrawCallout(render::DrawList& list, const Callout& callout, const CalloutLayout& layout,
                 int layer, int order, double now);

// Where the segment from inside the rectangle at `from` towards `to` leaves it.
Vec2 RectExit(Vec2 min, Vec2 size, Vec2 from, Vec2 to);

}  // namespace apo::game
