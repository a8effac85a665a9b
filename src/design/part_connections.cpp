/*
 * Sorts the parts of a design into groups that hold together and tells which groups have control.
 * ConnectionGroups merges each joined pair into one set and numbers the sets; ConnectedToControl
 * marks the numbers that contain a control module, and PartsCutOffFromControl counts the parts
 * outside them.
 */
#include "design/part_connections.h"

#include <numeric>

namespace apo::design {

namespace {

bool Joined(const PlacedPart& a, const PlacedPart& b) {
    // The distance test spares far pairs the surface-by-surface comparison.
    if (PlacedPart::FarApart(a, b)) return false;
    for (const PartData::AttachmentSurface& sa : a.partData->attachmentSurfaces)
        for (const PartData::AttachmentSurface& sb : b.partData->attachmentSurfaces)
            if (PlacedPart::SurfacesConnect(a, sa, b, sb) > 0) return true;
    return false;
}

bool HasControl(const PlacedPart& p) {
    return p.partData && p.partData->partTemplate &&
           p.partData->partTemplate->HasModule("ControlModule");
}

}  // namespace

std::vector<int> ConnectionGroups(const PartList& parts) {
    const std::size_t n = parts.size();
    std::vector<std::size_t> root(n);
    std::iota(root.begin(), root.end(), std::size_t{0});
    // Follows the links to a set's root and shortens the path on the way.
    auto find = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (parts[i] && parts[j] && Joined(*parts[i], *parts[j])) root[find(i)] = find(j);
    std::vector<int> group(n, -1), number(n, -1);
    int next = 0;
    // Numbers roots as they are first met: with 0-2 and 1-3 joined the result is 0, 1, 0, 1.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = find(i);
        if (number[r] < 0) number[r] = next++;
        group[i] = number[r];
    }
    return group;
}

std::vector<bool> ConnectedToControl(const PartList& parts) {
    const std::vector<int> group = ConnectionGroups(parts);
    // Group numbers stay below the number of parts, so this size is enough.
    std::vector<bool> controlled(parts.size(), false);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] && HasControl(*parts[i])) controlled[std::size_t(group[i])] = true;
    std::vector<bool> result(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) result[i] = controlled[std::size_t(group[i])];
    return result;
}

int PartsCutOffFromControl(const PartList& parts) {
    const std::vector<bool> connected = ConnectedToControl(parts);
    int anyControl = 0, cut = 0;
    for (bool c : connected) (c ? anyControl : cut) += 1;
    return anyControl > 0 ? cut : 0;
}

}  // namespace apo::design
