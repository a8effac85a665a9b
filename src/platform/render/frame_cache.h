#pragma once
// Internal: remembers the picture of the leading draw items that did not change between frames,
// so a frame redraws only from the first item that changed. Each item is reduced to a 64-bit
// fingerprint of everything that decides its pixels (its fields, the camera for world items, the
// contents version of a render-target texture it shows). The leading items that match the
// previous frame are drawn once into a texture of the output's size and pixel format; later
// frames that begin with the same items copy that texture instead of clearing. The copy costs
// a whole screen of pixels, so a prefix is kept only when it is at least half the frame's items
// (a flight keeps nothing: its few unchanged leading items cost less to draw than to copy). A frame
// identical to the last one drawn into a software output that still holds it is not drawn at all.
// Pictures are the same as drawing every item: the prefix is drawn by the same code into the same
// pixel format, and copied without blending.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/draw_list.h"

namespace apo::render {

class FrameCache {
  public:
    // What to do this frame, given the fingerprints of its items in drawing order.
    struct Plan {
        bool skipAll = false;     // the output already shows exactly this frame
        std::size_t reuse = 0;    // items 0..reuse come from the cached picture (0: clear)
        std::size_t rebuild = 0;  // when above reuse: draw items 0..rebuild into the cache first
    };

    // The fingerprint of each item. versionOf gives a texture's contents version (0 for
    // textures that never change).
    static std::vector<std::uint64_t> Fingerprints(
        const DrawList& list, const std::vector<DrawList::Item>& ordered, const Camera& camera,
        const std::function<std::uint64_t(TextureId)>& versionOf);

    // outputKept: the output still holds the last frame this cache planned (a software output
    // nothing else drew into). sizeKey: output width and height, a change drops the cache.
    Plan Decide(std::vector<std::uint64_t> frame, std::uint64_t sizeKey, bool outputKept);
    // After a rebuild drew items 0..count into the cache texture.
    void Rebuilt(std::size_t count) { cached_.assign(current_.begin(), current_.begin() + count); }
    // The cache texture was lost or could not be made.
    void Drop() { cached_.clear(); }
    // This frame is drawn whole without a plan (its leading items surely changed): the next frame
    // has nothing to compare with.
    void Forget() { previous_.clear(); }

  private:
    std::vector<std::uint64_t> previous_;  // the last frame's fingerprints
    std::vector<std::uint64_t> current_;
    std::vector<std::uint64_t> cached_;  // the items the cache texture shows
    std::uint64_t sizeKey_ = 0;
};

}  // namespace apo::render
