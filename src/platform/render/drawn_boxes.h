#pragma once
// What one frame put on the screen, as boxes: every drawn text with the boxes of its lines, and
// every filled interface rectangle (panels, buttons, bars), in drawing order. Screen pixels,
// origin bottom-left, y up. The renderer fills it only while asked (Renderer::CollectBoxes), so
// a normal frame pays one pointer test per item. Layout tests read it (see layout_check.h).

#include <string>
#include <vector>

#include "platform/engine/vector.h"

namespace apo::render {

struct ScreenBox {
    engine::Vec2 min, max;

    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    float Area() const { return Width() * Height(); }
    bool Empty() const { return !(max.x > min.x && max.y > min.y); }
    engine::Vec2 Center() const { return (min + max) * 0.5f; }
    // Overlap by more than `slack` pixels on both axes.
    bool Overlaps(const ScreenBox& o, float slack = 0) const {
        return min.x + slack < o.max.x && o.min.x + slack < max.x && min.y + slack < o.max.y &&
               o.min.y + slack < max.y;
    }
    bool Contains(engine::Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    // Holds o whole, allowing `slack` pixels past each edge.
    bool Contains(const ScreenBox& o, float slack = 0) const {
        return o.min.x >= min.x - slack && o.min.y >= min.y - slack && o.max.x <= max.x + slack &&
               o.max.y <= max.y + slack;
    }
    ScreenBox Intersection(const ScreenBox& o) const;
    ScreenBox Union(const ScreenBox& o) const;
};

struct DrawnBoxes {
    struct Item {
        enum class Kind { Text, Panel };
        Kind kind = Kind::Panel;
        ScreenBox box;                 // the whole text or rectangle
        std::vector<ScreenBox> lines;  // texts: one box per line (advance width x font height)
        std::string text;              // texts: as drawn, '\n' between lines
        float lineHeight = 0;          // texts: the font height in pixels after fitting
        float alpha = 1;
        bool world = false;  // a world text (seen through the camera) or a world rectangle
    };

    std::vector<Item> items;  // in drawing order
    engine::Vec2 screen;      // the output size of the frame

    void Clear() {
        items.clear();
        screen = {};
    }
};

}  // namespace apo::render
