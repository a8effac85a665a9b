/*
 * Marks loose parts by one of two rules: if any part reaches a control part, those that do not are
 * loose; otherwise a part is loose when its connection group holds it alone.
 */
#include "scenes/build_scene/loose_parts.h"

#include <algorithm>

#include "design/part_connections.h"

namespace apo::design {

std::vector<bool> LooseParts(const PartList& parts) {
    std::vector<bool> loose(parts.size(), false);
    if (parts.size() < 2) return loose;
    const std::vector<bool> controlled = ConnectedToControl(parts);
    if (std::find(controlled.begin(), controlled.end(), true) != controlled.end()) {
        for (std::size_t i = 0; i < parts.size(); ++i) loose[i] = !controlled[i];
        return loose;
    }
    const std::vector<int> group = ConnectionGroups(parts);
    std::vector<int> size(parts.size(), 0);
    // Group numbers index size directly, so each must lie below parts.size(). Groups {0, 0, 2}
    // give sizes {2, 0, 1}, and just the third part is loose.
    for (int g : group) ++size[static_cast<std::size_t>(g)];
    for (std::size_t i = 0; i < parts.size(); ++i)
        loose[i] = size[static_cast<std::size_t>(group[i])] == 1;
    return loose;
}

}  // namespace apo::design
