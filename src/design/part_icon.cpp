/*
 * Switches visibility flags in an icon's own copy of the template's node tree, found by
 * child-index path. OnActiveChanged runs only when a flag really flips, so repeating a state
 * triggers no further update.
 */
#include "design/part_icon.h"

#include "design/part_data.h"

namespace apo::design {

PartIcon::PartIcon(const PartData& data, int sortingOffset) : sortingOffset_(sortingOffset) {
    if (data.partTemplate) root_ = data.partTemplate->visual;
}

bool PartIcon::SetActive(const std::vector<int>& path, bool active) {
    ArtNode* node = root_.ByPath(path);
    if (!node) return false;
    if (node->active != active) {
        node->active = active;
        OnActiveChanged(path, active);
    }
    return true;
}

bool PartIcon::IsActive(const std::vector<int>& path) const {
    const ArtNode* node = root_.ByPath(path);
    return node && node->active;
}

}  // namespace apo::design
