#pragma once
// Which parts of a design hold together. Two parts are joined where an attachment surface of one
// meets one of the other, the same rule the launch uses for its joints; a group of joined parts
// flies as one vessel.

#include <cstddef>
#include <vector>

#include "design/placed_part.h"

namespace apo::design {

// The group of each part (index into parts), numbered from 0 in the order of each group's first
// part.
std::vector<int> ConnectionGroups(const PartList& parts);
// Whether each part is joined, directly or through others, to a part with control (a capsule or
// a probe core). All false when no part has control.
std::vector<bool> ConnectedToControl(const PartList& parts);
// How many parts are cut off from every part with control (0 when no part has control).
int PartsCutOffFromControl(const PartList& parts);

}  // namespace apo::design
