#pragma once
// The build records that flight parts are made from: part definitions with their templates,
// orientation and designs.

#include "build/orientation.h"
#include "build/part_data.h"
#include "platform/engine/vector.h"

namespace apo::parts {

using build::Orientation;
using build::PartData;
using engine::Vec2;

inline Vec2 Apply(const Orientation& o, Vec2 v) {
    return o.Apply(v);
}

}  // namespace apo::parts
