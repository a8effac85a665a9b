#pragma once
// A colour gradient: RGBA keys along 0 .. 1, blended linearly, holding the end colours
// outside the keyed range. Channels are 0 .. 1, straight alpha.

#include <array>
#include <vector>

namespace apo::noise {

using Rgba = std::array<float, 4>;

class ColorGradient {
  public:
    struct Key {
        float time = 0;
        Rgba color{1, 1, 1, 1};
    };

    ColorGradient() = default;
    // Keys are sorted by time; keys with a non-finite member are dropped.
    explicit ColorGradient(std::vector<Key> keys);

    // White for a gradient without keys.
    Rgba Evaluate(float time) const;

    const std::vector<Key>& Keys() const { return keys_; }

  private:
    std::vector<Key> keys_;
};

Rgba Lerp(const Rgba& a, const Rgba& b, float t);

}  // namespace apo::noise
