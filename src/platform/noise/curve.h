#pragma once
// A keyframed response curve: keys with a time, a value and the slopes on either side, joined
// by cubic Hermite segments. Before the first key and after the last the curve holds the end
// value. Single precision, as the shapes it describes are authored by eye.

#include <vector>

namespace apo::noise {

class Curve {
  public:
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;   // slope arriving at the key
        float outTangent = 0;  // slope leaving the key
    };

    Curve() = default;
    // Keys are sorted by time; keys with a non-finite member are dropped.
    explicit Curve(std::vector<Key> keys);
    // Keys whose tangents are the slopes of the straight lines to their neighbours, so the
    // curve is the polyline through the points.
    static Curve Linear(const std::vector<std::pair<float, float>>& points);
    // The identity on 0 .. 1, held outside.
    static Curve Identity();

    // 0 for a curve without keys.
    float Evaluate(float time) const;

    const std::vector<Key>& Keys() const { return keys_; }

  private:
    std::vector<Key> keys_;
};

}  // namespace apo::noise
