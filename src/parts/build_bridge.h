#pragma once
// The build records that flight parts are made from: part definitions with their templates,
// orientation and designs.

#include "design/orientation.h"
#include "design/part_data.h"
#include "platform/engine/vector.h"

namespace apo::parts {

using design::Orientation;
using design::PartData;
using engine::Vec2;

inline Vec2 Apply(const Orientation& o, Vec2 v) {
    return o.Apply(v);
}

}  // namespace apo::parts
