/*
 * Finds a height for the message line by testing its box, widened by the gap, against the panels.
 * The candidates are the heights that just clear each rectangle, tried from the nearest to the
 * usual height outwards.
 */
#include "scenes/build_scene/message_line_place.h"

#include <algorithm>
#include <cmath>

namespace apo::design {
namespace {

// The comparisons are strict, so a box exactly one gap away does not meet the panel. The candidate
// heights rely on this: with half height 10, gap 8 and a panel from 100 to 140 they are 82 and
// 158, which just touch.
bool Meets(const MessageLineRoom& room, float y, const ScreenPanel& p) {
    const float x0 = room.centerX - room.halfSize.x - room.gap;
    const float x1 = room.centerX + room.halfSize.x + room.gap;
    const float y0 = y - room.halfSize.y - room.gap, y1 = y + room.halfSize.y + room.gap;
    return x0 < p.min.x + p.size.x && p.min.x < x1 && y0 < p.min.y + p.size.y && p.min.y < y1;
}

bool MeetsAny(const MessageLineRoom& room, float y, const std::vector<ScreenPanel>& panels) {
    return std::any_of(panels.begin(), panels.end(),
                       [&](const ScreenPanel& p) { return Meets(room, y, p); });
}

}  // namespace

float MessageLineY(const MessageLineRoom& room, const std::vector<ScreenPanel>& panels,
                   const std::vector<ScreenPanel>& others) {
    // Only panels can push the line away; overlapping one of the others at the usual height does
    // not move it.
    if (!MeetsAny(room, room.usualY, panels)) return room.usualY;
    const float half = room.halfSize.y, reach = half + room.gap;
    // The heights just under and just over everything in the way, nearest first.
    std::vector<float> heights;
    for (const auto* list : {&panels, &others})
        for (const ScreenPanel& p : *list) {
            heights.push_back(p.min.y - reach);
            heights.push_back(p.min.y + p.size.y + reach);
        }
    // Stable, so at equal distance the earlier entry wins, which for a single panel is the height
    // under it.
    std::stable_sort(heights.begin(), heights.end(), [&](float a, float b) {
        return std::fabs(a - room.usualY) < std::fabs(b - room.usualY);
    });
    for (const float y : heights) {
        if (y - half < 0 || y + half > room.screen.y) continue;
        if (!MeetsAny(room, y, panels) && !MeetsAny(room, y, others)) return y;
    }
    return room.usualY;
}

}  // namespace apo::design
