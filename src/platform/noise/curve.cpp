/*
 * Evaluates a curve through sorted keys, using cubic Hermite segments. The constructor drops
 * non-finite keys and sorts the rest; Linear then fills in slopes, and Evaluate relies on that
 * order for its binary search.
 */
#include "platform/noise/curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace apo::noise {

Curve::Curve(std::vector<Key> keys) {
    for (const Key& k : keys) {
        if (std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.inTangent) &&
            std::isfinite(k.outTangent)) {
            keys_.push_back(k);
        }
    }
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

Curve Curve::Linear(const std::vector<std::pair<float, float>>& points) {
    std::vector<Key> keys;
    for (const auto& [t, v] : points) keys.push_back({t, v, 0, 0});
    // Sorted by the constructor first, so the slopes below join true neighbours: points (1, 4) and
    // (0, 2) give slope 2 between them.
    Curve curve(std::move(keys));
    auto& k = curve.keys_;
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        const float dt = k[i + 1].time - k[i].time;
        // Points at the same time form a step, and slope 0 avoids dividing by zero.
        const float slope = dt > 0 ? (k[i + 1].value - k[i].value) / dt : 0;
        k[i].outTangent = slope;
        k[i + 1].inTangent = slope;
    }
    return curve;
}

Curve Curve::Identity() {
    return Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
}

float Curve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (std::isnan(time)) return keys_.front().value;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // First key strictly after time; the segment is the one before it.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    // s runs from 0 to 1 over the segment, so the slopes are scaled by dt below. Keys (0, 0) and
    // (2, 4) with slopes 2 at time 0.5 give s = 0.25 and 0.5625 + 0.625 - 0.1875 = 1, the straight
    // line.
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace apo::noise
