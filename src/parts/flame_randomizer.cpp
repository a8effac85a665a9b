#include "parts/flame_randomizer.h"

#include <algorithm>
#include <cmath>

namespace apo::parts {

float FlameRandomizer::Between(float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return 1;
    if (a > b) std::swap(a, b);
    // The draw is scaled by hand: the library's distributions differ between implementations.
    const float unit = static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f);
    return a + (b - a) * unit;
}

engine::Vec2 FlameRandomizer::NextScale(bool mapView) {
    if (!mapView) scale_ = {Between(min.x, max.x), Between(min.y, max.y)};
    return scale_;
}

}  // namespace apo::parts
