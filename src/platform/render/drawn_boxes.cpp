/*
 * Combines boxes corner by corner; an Intersection of boxes that don't meet comes out inverted or
 * flat, which Empty() reports.
 */
#include "platform/render/drawn_boxes.h"

#include <algorithm>

namespace apo::render {

ScreenBox ScreenBox::Intersection(const ScreenBox& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
}

ScreenBox ScreenBox::Union(const ScreenBox& o) const {
    // An empty box's corners must not stretch the result.
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
            {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
}

}  // namespace apo::render
