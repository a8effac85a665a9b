#pragma once
// The rules a frame's interface keeps, checked on the boxes the renderer collected
// (drawn_boxes.h): no text leaves the screen, no text runs out of the panel or button it sits
// on, no text is drawn over a panel it does not sit on, no panel is drawn over part of a text,
// and no two texts overlap. Screen pixels.
//
// A text sits on the last panel drawn before it that holds the centre of its box and is at
// least a line high (a button, the dialog over the buttons under it); one with none sits on the
// screen. Panels drawn after that one and inside it are its decoration. Panels are filled
// rectangles of at least half opacity; those covering the whole screen are backgrounds and shades
// and take no part. A text wholly under an opaque panel drawn after it is hidden and takes no part
// either. A dark copy of a text drawn just before it, a little offset (its shadow), counts as the
// same text. A translucent panel across the whole width or height of the screen is a shade: what is
// drawn before it lies behind a modal menu or dialog and is checked only against what lies behind
// it.

#include <string>
#include <vector>

#include "platform/render/drawn_boxes.h"

namespace apo::render {

struct LayoutFault {
    enum class Kind { OffScreen, Overflow, ShowsThrough, Covered, Overlap };
    Kind kind = Kind::Overlap;
    std::string text;    // the text at fault
    std::string other;   // the other text of an overlap
    ScreenBox box;       // the text's box
    ScreenBox otherBox;  // the panel, the container or the other text
    float pixels = 0;    // how far out or how deep in; faults are listed deepest first

    std::string Describe() const;
};

// Pixels a text may pass an edge or touch another box by before it counts.
inline constexpr float kLayoutSlack = 1;

std::vector<LayoutFault> CheckLayout(const DrawnBoxes& frame);

}  // namespace apo::render
