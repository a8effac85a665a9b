/*
 * Looks through the boxes drawn in one frame for texts that are cut, covered or collide, and
 * describes each fault in a sentence. The order of the items is taken as drawing order, so a lower
 * index lies underneath. CheckLayout first gives each item a level and picks the texts worth
 * checking. It then tests each text against the screen and the panels below and above it, and
 * lastly the texts against each other.
 */
#include "platform/render/layout_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace apo::render {
namespace {

using Item = DrawnBoxes::Item;

constexpr float kPanelAlpha = 0.5f;   // fainter rectangles are decoration
constexpr float kOpaqueAlpha = 0.9f;  // what hides a text under it
// Keeps thin lines and small marks from counting as panels: a divider 2 px high can neither hold a
// text nor cover one.
constexpr float kMinPanelSide = 6;

std::string OneLine(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '\n', '|');
    // The cut keeps 57 characters plus the dots, so the result stays within 60.
    if (out.size() > 60) out = out.substr(0, 57) + "...";
    return out;
}

std::string BoxText(const ScreenBox& b) {
    std::ostringstream s;
    s.precision(0);
    s << std::fixed << "[" << b.min.x << "," << b.min.y << " .. " << b.max.x << "," << b.max.y
      << "]";
    return s.str();
}

// How far o reaches out of b, the largest of its four edges (0 when inside).
float Protrusion(const ScreenBox& b, const ScreenBox& o) {
    // A difference is positive only where o passes that edge. With b from 0 to 100 and o from 90
    // to 112 along x, the left gives -90 and the right 12, so 12 is returned.
    return std::max(
        {b.min.x - o.min.x, b.min.y - o.min.y, o.max.x - b.max.x, o.max.y - b.max.y, 0.0f});
}

// The shorter side of the shared area, which is about how far one box must move to clear the
// other. An overlap 40 wide and 3 high counts as 3.
float Depth(const ScreenBox& a, const ScreenBox& b) {
    const ScreenBox i = a.Intersection(b);
    return std::max(0.0f, std::min(i.Width(), i.Height()));
}

// Same words, nearly the same line height and a small offset either way. For a line height of 20
// the offset may be up to 4 px on each axis.
bool IsShadowOf(const Item& shadow, const Item& text) {
    if (shadow.text != text.text || std::fabs(shadow.lineHeight - text.lineHeight) > 0.5f)
        return false;
    const engine::Vec2 d = shadow.box.min - text.box.min;
    const float near = 0.15f * text.lineHeight + 1;
    return std::fabs(d.x) <= near && std::fabs(d.y) <= near;
}

}  // namespace

std::string LayoutFault::Describe() const {
    std::ostringstream s;
    // Applies to the depths only; BoxText formats boxes in a stream of its own, in whole pixels.
    s.precision(1);
    s << std::fixed;
    const std::string what = "\"" + OneLine(text) + "\" " + BoxText(box);
    switch (kind) {
        case Kind::OffScreen:
            s << what << " leaves the screen by " << pixels << " px";
            break;
        case Kind::Overflow:
            s << what << " runs out of its panel " << BoxText(otherBox) << " by " << pixels
              << " px";
            break;
        case Kind::ShowsThrough:
            s << what << " is drawn over a panel it does not sit on " << BoxText(otherBox) << ", "
              << pixels << " px deep";
            break;
        case Kind::Covered:
            s << what << " is partly under a panel drawn over it " << BoxText(otherBox) << ", "
              << pixels << " px deep";
            break;
        case Kind::Overlap:
            s << what << " overlaps \"" << OneLine(other) << "\" " << BoxText(otherBox) << " by "
              << pixels << " px";
            break;
    }
    return s.str();
}

std::vector<LayoutFault> CheckLayout(const DrawnBoxes& frame) {
    const ScreenBox screen{{0, 0}, frame.screen};
    const std::vector<Item>& items = frame.items;
    // A translucent panel across the whole width or height is a shade: what it dims is behind a
    // modal menu or dialog and is checked only against what is behind it too.
    auto isShade = [&](const Item& p) {
        // Half a pixel of tolerance allows for rounding at the screen edges. At kOpaqueAlpha or
        // above, the rectangle hides what is behind it and is not a shade.
        return p.kind == Item::Kind::Panel && p.alpha > 0.05f && p.alpha < kOpaqueAlpha &&
               ((p.box.min.x <= 0.5f && p.box.max.x >= screen.max.x - 0.5f) ||
                (p.box.min.y <= 0.5f && p.box.max.y >= screen.max.y - 0.5f));
    };
    // The number of shades drawn so far, the item itself included. Text, shade, panel, text get 0,
    // 1, 1, 1, so the first text is never compared with the dialog over it.
    std::vector<int> level(items.size(), 0);
    for (std::size_t i = 0, shades = 0; i < items.size(); ++i) {
        if (isShade(items[i])) ++shades;
        level[i] = int(shades);
    }
    auto isPanel = [&](const Item& p) {
        // A rectangle over the whole screen is background: as a panel it would contain the texts
        // on screen and repeat the OffScreen check.
        return p.kind == Item::Kind::Panel && p.alpha >= kPanelAlpha &&
               p.box.Width() >= kMinPanelSide && p.box.Height() >= kMinPanelSide &&
               !p.box.Contains(screen, 0.5f) && !isShade(p);
    };
    // The texts that take part: not hidden, not a shadow of the next.
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& t = items[i];
        if (t.kind != Item::Kind::Text || t.lines.empty()) continue;
        bool skip = false;
        // Only later items matter, as a shadow is drawn before its text and a panel hides only
        // what came before it.
        for (std::size_t j = i + 1; j < items.size() && !skip; ++j) {
            const Item& later = items[j];
            if (later.kind == Item::Kind::Text)
                skip = IsShadowOf(t, later);
            else if (isPanel(later) && later.alpha >= kOpaqueAlpha)
                skip = later.box.Contains(t.box);
        }
        if (!skip) texts.push_back(i);
    }

    std::vector<LayoutFault> faults;
    auto add = [&](LayoutFault::Kind kind, const Item& t, const ScreenBox& other, float pixels,
                   const std::string& otherText = "") {
        // Small excesses are dropped here for all kinds of fault, so the callers below pass their
        // measurements unfiltered.
        if (pixels <= kLayoutSlack) return;
        faults.push_back({kind, t.text, otherText, t.box, other, pixels});
    };
    for (std::size_t ti : texts) {
        const Item& t = items[ti];
        add(LayoutFault::Kind::OffScreen, t, screen, Protrusion(screen, t.box));
        // The panel it sits on.
        std::size_t container = items.size();
        // The last match wins, which is the topmost panel under the text. Testing the centre
        // instead of the whole box lets a text that overflows still find its panel.
        for (std::size_t p = 0; p < ti; ++p) {
            const Item& c = items[p];
            if (level[p] != level[ti] || !isPanel(c) || !c.box.Contains(t.box.Center())) continue;
            // Too small to hold even one line. For a line height of 20 a panel must be at least 20
            // wide and 16 high.
            if (c.box.Width() < t.lineHeight || c.box.Height() < 0.8f * t.lineHeight) continue;
            container = p;
        }
        // items.size() stands for no panel. Overflow is then not tested, and the loop below starts
        // from the first item instead of just after the container.
        const bool sits = container < items.size();
        if (sits)
            add(LayoutFault::Kind::Overflow, t, items[container].box,
                Protrusion(items[container].box, t.box));
        // Panels between its own and it: inside its own they are its decoration.
        for (std::size_t p = sits ? container + 1 : 0; p < ti; ++p) {
            const Item& r = items[p];
            if (level[p] != level[ti] || !isPanel(r) ||
                (sits && items[container].box.Contains(r.box, kLayoutSlack)))
                continue;
            add(LayoutFault::Kind::ShowsThrough, t, r.box, Depth(r.box, t.box));
        }
        // Over the whole of it, a panel dims or hides it; over part, it cuts it.
        for (std::size_t p = ti + 1; p < items.size(); ++p) {
            const Item& r = items[p];
            if (level[p] == level[ti] && isPanel(r) && !r.box.Contains(t.box))
                add(LayoutFault::Kind::Covered, t, r.box, Depth(r.box, t.box));
        }
    }
    for (std::size_t a = 0; a < texts.size(); ++a) {
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const Item& first = items[texts[a]];
            const Item& second = items[texts[b]];
            // Texts on different levels may overlap freely, since a dialog is meant to lie over
            // what its shade dims.
            if (level[texts[a]] != level[texts[b]] || !first.box.Overlaps(second.box)) continue;
            // Compared line by line, because the boxes of two texts can overlap where a short line
            // leaves empty space. Only the deepest visible meeting is reported for each pair.
            float deepest = 0;
            ScreenBox where;
            for (const ScreenBox& l1 : first.lines)
                for (const ScreenBox& l2 : second.lines) {
                    const float d = Depth(l1, l2);
                    if (d <= deepest) continue;
                    // An opaque panel between the two hides the first where they meet.
                    const ScreenBox meet = l1.Intersection(l2);
                    bool hidden = false;
                    for (std::size_t p = texts[a] + 1; p < texts[b] && !hidden; ++p)
                        hidden = isPanel(items[p]) && items[p].alpha >= kOpaqueAlpha &&
                                 items[p].box.Contains(meet);
                    // A hidden meeting leaves deepest alone, so a shallower one that can be seen
                    // is still found.
                    if (!hidden) {
                        deepest = d;
                        where = l2;
                    }
                }
            // The box reported for the second text is that of the line hit, not of the whole text.
            if (deepest > 0) add(LayoutFault::Kind::Overlap, first, where, deepest, second.text);
        }
    }
    // Worst first; faults of equal depth stay in the order they were found, so the same frame
    // gives the same list.
    std::stable_sort(faults.begin(), faults.end(), [](const LayoutFault& x, const LayoutFault& y) {
        return x.pixels > y.pixels;
    });
    return faults;
}

}  // namespace apo::render
