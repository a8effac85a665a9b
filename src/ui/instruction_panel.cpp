/*
 * Turns a Callout into pixels in two passes. LayOutCallout wraps the text, sizes and places the
 * panel and decides whether an arrow is worth drawing; DrawCallout then adds the matching sprites,
 * lines, text and mesh to the draw list. Drawing reads both the callout and its layout, so the
 * layout must come from the same callout. Both ends of the arrow come from RectExit, except where
 * an aim point fixes the tip.
 */
#include "ui/instruction_panel.h"

#include <algorithm>
#include <cmath>

#include "ui/ui_widgets.h"

namespace apo::game {
namespace {

using render::Color;

const Color kFill = Color::FromRgb(0x0e1c33).WithAlpha(0.93f);
const Color kAmber = Color::FromRgb(0xffc45a);
const Color kInk = Color::FromRgb(0xfff4dc);

bool Inside(Vec2 min, Vec2 size, Vec2 p) {
    return p.x >= min.x && p.x <= min.x + size.x && p.y >= min.y && p.y <= min.y + size.y;
}

}  // namespace

// With min (0, 0), size (100, 50), from (50, 25) and to (250, 25), d.x is 200 and t is 50 / 200,
// so the result is (100, 25). A target inside the rectangle leaves t at 1 and is returned itself.
// Zero components of d are skipped, which avoids dividing by zero.
Vec2 RectExit(Vec2 min, Vec2 size, Vec2 from, Vec2 to) {
    const Vec2 d = to - from;
    float t = 1;
    // The smallest step along d that reaches one of the four sides.
    if (d.x > 0) t = std::min(t, (min.x + size.x - from.x) / d.x);
    if (d.x < 0) t = std::min(t, (min.x - from.x) / d.x);
    if (d.y > 0) t = std::min(t, (min.y + size.y - from.y) / d.y);
    if (d.y < 0) t = std::min(t, (min.y - from.y) / d.y);
    // A start outside the rectangle can make t negative; the clamp then returns the start itself.
    t = std::clamp(t, 0.0f, 1.0f);
    return from + d * t;
}

CalloutLayout LayOutCallout(const Callout& c, const TextWidth& width) {
    CalloutLayout l;
    // Padding wider than the panel must not hand the wrapping a zero or negative width.
    const float inner = std::max(1.0f, c.width - 2 * c.padding);
    l.lines = WrapLines(c.text, inner, width);
    // The font's lines are about 1.2 of their size apart.
    const float lineHeight = c.textSize * 1.2f;
    // Only the height follows the text: three lines of size 26 with padding 14 give 93.6 + 28 =
    // 121.6.
    l.size = {c.width, float(l.lines.size()) * lineHeight + 2 * c.padding};
    l.min = {c.anchor.x - c.pivot.x * l.size.x, c.anchor.y - c.pivot.y * l.size.y};
    if (!c.hasTarget) return l;
    const Vec2 panelCentre = l.min + l.size * 0.5f;
    const Vec2 targetCentre = c.targetMin + c.targetSize * 0.5f;
    // The panel covers the target's centre, so there is no arrow; DrawCallout still draws the
    // frame.
    if (Inside(l.min, l.size, targetCentre)) return l;
    const Vec2 towards = c.aim ? *c.aim : targetCentre;
    l.arrowFrom = RectExit(l.min, l.size, panelCentre, towards);
    if (c.aim) {
        l.arrowTo = *c.aim;
    } else {
        // Stop a little short of the control, outside its pulsing frame.
        const float gap = 10;
        const Vec2 grown{c.targetMin.x - gap, c.targetMin.y - gap};
        const Vec2 grownSize{c.targetSize.x + 2 * gap, c.targetSize.y + 2 * gap};
        // Runs from the target outwards, so the tip lands on the side facing the panel. If the
        // panel's edge is already within the gap, both ends coincide and the arrow is dropped
        // below.
        l.arrowTo = RectExit(grown, grownSize, targetCentre, l.arrowFrom);
    }
    const Vec2 d = l.arrowTo - l.arrowFrom;
    // Arrows of 16 pixels or less are left out, which also keeps the length DrawCallout divides by
    // above zero.
    l.arrow = d.x * d.x + d.y * d.y > 16 * 16;
    return l;
}

void DrawCallout(render::DrawList& list, const Callout& c, const CalloutLayout& l, int layer,
                 int order, double now) {
    // Strokes, gaps and the arrow head grow with the text; size 26 gives factor 1.
    const float scale = c.textSize / 26;
    render::Sprite back;
    back.space = render::Space::Screen;
    back.position = {l.min.x, l.min.y, 0};
    back.pivot = {0, 0};
    back.size = l.size;
    back.color = kFill;
    back.sorting = {layer, order};
    list.Add(back);
    list.Add(ScreenRectOutline(l.min, l.size, kAmber, 3 * scale, {layer, order + 1}));
    const float lineHeight = c.textSize * 1.2f;
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        render::Text t;
        t.text = l.lines[i];
        // Lines run down from the top edge while y points up; the half centres each one in its own
        // row.
        t.position = {l.min.x + c.padding,
                      l.min.y + l.size.y - c.padding - lineHeight * (float(i) + 0.5f), 0};
        t.size = c.textSize;
        t.valign = render::Text::VAlign::Middle;
        t.color = kInk;
        t.sorting = {layer, order + 2};
        list.Add(t);
    }
    if (!c.hasTarget) return;
    // The frame breathes twice a second so the eye finds the control.
    const float pulse = 0.55f + 0.45f * float(std::sin(now * 2 * 3.14159265358979 * 1.2));
    if (c.targetSize.x > 0 && c.targetSize.y > 0) {
        const float gap = 5 * scale;
        list.Add(ScreenRectOutline({c.targetMin.x - gap, c.targetMin.y - gap},
                                   {c.targetSize.x + 2 * gap, c.targetSize.y + 2 * gap},
                                   kAmber.WithAlpha(pulse), 4 * scale, {layer, order + 1}));
    } else {
        // A ring around a spot.
        render::Line ring;
        ring.space = render::Space::Screen;
        ring.loop = true;
        ring.width = 4 * scale;
        ring.color = kAmber.WithAlpha(pulse);
        ring.sorting = {layer, order + 1};
        const float r = 26 * scale;
        // The loop flag closes the circle, so the first point is not repeated.
        for (int i = 0; i < 24; ++i) {
            const float a = float(i) / 24 * 6.2831853f;
            ring.points.push_back(
                {c.targetMin.x + r * std::cos(a), c.targetMin.y + r * std::sin(a)});
        }
        list.Add(ring);
    }
    if (!l.arrow) return;
    render::Line shaft;
    shaft.space = render::Space::Screen;
    shaft.width = 4 * scale;
    shaft.color = kAmber;
    shaft.sorting = {layer, order + 1};
    const Vec2 d = l.arrowTo - l.arrowFrom;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const Vec2 u = d * (1 / length);
    const Vec2 n{-u.y, u.x};
    const float head = 18 * scale;
    // The shaft ends a fifth of the head's length inside the tip, leaving no gap between them.
    shaft.points = {l.arrowFrom, l.arrowTo - u * (head * 0.8f)};
    list.Add(shaft);
    render::Mesh tip;
    tip.space = render::Space::Screen;
    const Vec2 base = l.arrowTo - u * head;
    tip.vertices = {{l.arrowTo, kAmber, {}},
                    {base + n * (head * 0.55f), kAmber, {}},
                    {base - n * (head * 0.55f), kAmber, {}}};
    tip.sorting = {layer, order + 2};
    list.Add(tip);
}

}  // namespace apo::game
