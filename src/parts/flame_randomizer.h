#pragma once
// Flickers an engine flame: each rendered frame the flame's scale is drawn afresh from a box of
// sizes, except while the map is shown. The generator is the randomizer's own and starts from a
// fixed value, so a headless run with the same inputs draws the same flames.

#include <cstdint>
#include <random>

#include "platform/engine/vector.h"

namespace apo::parts {

class FlameRandomizer {
  public:
    engine::Vec2 min{0.9f, 0.85f};
    engine::Vec2 max{1.1f, 1.15f};

    explicit FlameRandomizer(std::uint32_t start = 1) : generator_(start) {}

    // The scale for this frame: a fresh draw, or the current scale kept while the map is shown.
    // A box given upside down is read with its corners swapped.
    engine::Vec2 NextScale(bool mapView);
    engine::Vec2 Scale() const { return scale_; }

  private:
    float Between(float a, float b);

    std::mt19937 generator_;
    engine::Vec2 scale_{1, 1};
};

}  // namespace apo::parts
