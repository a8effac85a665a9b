#pragma once
// The picture of a placed part on the grid, kept apart from any scene: an icon holds its own
// copy of the template's node tree, whose visibility flags the grid switches as attachments
// change. The build scene makes its icons through an IconFactory and mirrors the changes into
// its scene nodes by overriding OnActiveChanged.

#include <memory>
#include <vector>

#include "design/orientation.h"
#include "design/part_art.h"

namespace apo::design {

class PartData;
class PlacedPart;

class PartIcon {
  public:
    // sortingOffset: 0 for active grid parts, -50 for pushed-aside ones, +100 for held parts.
    PartIcon(const PartData& data, int sortingOffset);
    virtual ~PartIcon() = default;
    PartIcon(const PartIcon&) = delete;
    PartIcon& operator=(const PartIcon&) = delete;

    // The icon's own copy of the picture (an empty node when the part has no template).
    const ArtNode& root() const { return root_; }
    int sortingOffset() const { return sortingOffset_; }

    // Shows or hides the node at a child-index path; false when the path leaves the tree.
    bool SetActive(const std::vector<int>& path, bool active);
    // Whether the node at the path is shown; false when the path leaves the tree.
    bool IsActive(const std::vector<int>& path) const;

    Vec2 position;
    Orientation orientation;

  protected:
    virtual void OnActiveChanged(const std::vector<int>& /*path*/, bool /*active*/) {}

  private:
    ArtNode root_;
    int sortingOffset_ = 0;
};

class IconFactory {
  public:
    virtual ~IconFactory() = default;
    virtual std::unique_ptr<PartIcon> CreateIcon(const PlacedPart& part, int sortingOffset) = 0;
};

}  // namespace apo::design
