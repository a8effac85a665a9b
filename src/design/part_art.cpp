/*
 * Walks down an art tree one child index at a time; an empty path yields the starting node itself.
 */
#include "design/part_art.h"

namespace apo::design {

const ArtNode* ArtNode::ByPath(const std::vector<int>& path) const {
    const ArtNode* node = this;
    for (int index : path) {
        if (index < 0 || std::size_t(index) >= node->children.size()) return nullptr;
        node = &node->children[std::size_t(index)];
    }
    return node;
}

ArtNode* ArtNode::ByPath(const std::vector<int>& path) {
    // Casting const away is allowed because this overload runs on a non-const node.
    return const_cast<ArtNode*>(static_cast<const ArtNode*>(this)->ByPath(path));
}

}  // namespace apo::design
