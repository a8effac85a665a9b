/*
 * Tries the usual height, then above the panel, then below it, and returns nothing if none fits.
 */
#include "ui/message_placement.h"

namespace apo::game {

std::optional<float> MessagePlacement::LineY() const {
    const float half = lineHeight / 2;
    const float bottom = panelMin.y, top = panelMin.y + panelSize.y;
    const bool panel = panelSize.x > 0 && panelSize.y > 0;
    if (!panel || usualY + half < bottom - gap || usualY - half > top + gap) return usualY;
    // With top 500, gap 8 and lineHeight 40 the centre is 528.
    if (const float above = top + gap + half; above + half <= screen.y) return above;
    if (const float below = bottom - gap - half; below - half >= floor) return below;
    return std::nullopt;
}

}  // namespace apo::game
