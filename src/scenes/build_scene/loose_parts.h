#pragma once
// Which placed parts would fall away at launch: with a control part on the grid, every part not
// joined to one; with none yet, every part touching no other. The Build scene draws them red and
// says why when a part is put down loose.

#include <vector>

#include "design/placed_part.h"

namespace apo::design {

// One flag per part, in list order; none are loose on a grid of fewer than two parts.
std::vector<bool> LooseParts(const PartList& parts);

}  // namespace apo::design
