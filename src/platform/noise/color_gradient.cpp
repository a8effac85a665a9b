/*
 * Blends between colour keys that the constructor has filtered and sorted once, so that Evaluate
 * can find the surrounding pair by binary search.
 */
#include "platform/noise/color_gradient.h"

#include <algorithm>
#include <cmath>

namespace apo::noise {

ColorGradient::ColorGradient(std::vector<Key> keys) {
    for (const Key& k : keys) {
        bool finite = std::isfinite(k.time);
        for (float c : k.color) finite = finite && std::isfinite(c);
        if (finite) keys_.push_back(k);
    }
    // Stable, so keys with equal times keep their given order and form a hard colour step.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

// t is not clamped; Evaluate passes values from 0 up to 1.
Rgba Lerp(const Rgba& a, const Rgba& b, float t) {
    Rgba out{};
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

Rgba ColorGradient::Evaluate(float time) const {
    if (keys_.empty()) return {1, 1, 1, 1};
    // NaN compares false with everything, so it is caught before the search.
    if (std::isnan(time) || time <= keys_.front().time) return keys_.front().color;
    if (time >= keys_.back().time) return keys_.back().color;
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.color;
    return Lerp(a.color, b.color, (time - a.time) / dt);
}

}  // namespace apo::noise
