/*
 * Samples keyframed curves and gradients and reads them from JSON. Both Evaluate methods settle
 * the empty and NaN cases themselves, then share EvaluateKeys, which finds the two keys around t
 * and blends them with the caller's function. That search needs keys sorted by time, which
 * FromJson ensures as its last step. After a failed FromJson the output may hold the keys read
 * before the bad one, unsorted, so it should be discarded.
 */
#include "parts/curve.h"

#include <algorithm>
#include <cmath>

namespace apo::parts {
namespace {

// Needs at least one key and a t that is not NaN; callers check both.
template <typename Keys, typename Lerp>
auto EvaluateKeys(const Keys& keys, float t, Lerp lerp) {
    if (t <= keys.front().time) return keys.front();
    if (t >= keys.back().time) return keys.back();
    // The first key later than t. The two returns above ensure it is neither the first key nor the
    // end, so hi - 1 is valid. With keys at 0, 2 and 4, t = 2 gives lo = 2, hi = 4 and u = 0.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const auto& k) { return v < k.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    const float u = span > 0 ? (t - lo->time) / span : 0;
    return lerp(*lo, *hi, u);
}

// The type is tested first so that get is reached only for numbers. An absent field arrives as a
// null value and fails here too.
bool Finite(const json::Json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

}  // namespace

float Curve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    // NaN would fail both end tests in EvaluateKeys and send its search past the last key.
    if (std::isnan(t)) return keys.front().value;
    return EvaluateKeys(keys, t,
                        [](const Key& a, const Key& b, float u) {
                            // Only the value is read from the blended key, so its time is a filler
                            // 0. From 10 to 20 at u = 0.25 the value is 12.5.
                            return Key{0, a.value + (b.value - a.value) * u};
                        })
        .value;
}

bool Curve::FromJson(const json::Json& j, Curve& out, std::string& error) {
    out.keys.clear();
    if (!j.is_array()) {
        error = "a curve is a list of keys";
        return false;
    }
    for (const auto& k : j) {
        Key key;
        // Both key forms may be mixed in one list; an array of any length other than 2 is refused.
        if (k.is_array() && k.size() == 2 && Finite(k[0]) && Finite(k[1])) {
            key = {k[0].get<float>(), k[1].get<float>()};
        } else if (k.is_object() && Finite(k.value("time", json::Json())) &&
                   Finite(k.value("value", json::Json()))) {
            key = {k["time"].get<float>(), k["value"].get<float>()};
        } else {
            error = "a curve key is [time, value] with finite numbers";
            return false;
        }
        out.keys.push_back(key);
    }
    // Equal times keep their authored order, which makes a step: with [0, 0], [1, 5], [1, 9] the
    // curve climbs towards 5 and reads 9 from time 1.
    std::stable_sort(out.keys.begin(), out.keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    return true;
}

Color Gradient::Evaluate(float t) const {
    if (keys.empty()) return {};
    if (std::isnan(t)) return keys.front().color;
    return EvaluateKeys(keys, t,
                        [](const Key& a, const Key& b, float u) {
                            auto mix = [u](float x, float y) { return x + (y - x) * u; };
                            return Key{0,
                                       {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g),
                                        mix(a.color.b, b.color.b), mix(a.color.a, b.color.a)}};
                        })
        .color;
}

bool Gradient::FromJson(const json::Json& j, Gradient& out, std::string& error) {
    out.keys.clear();
    if (!j.is_array()) {
        error = "a gradient is a list of keys";
        return false;
    }
    for (const auto& k : j) {
        // Fields are looked up only on objects; any other key gets a null colour and is refused by
        // the first test below.
        const json::Json c = k.is_object() ? k.value("color", json::Json()) : json::Json();
        if (!k.is_object() || !Finite(k.value("time", json::Json())) || !c.is_array() ||
            c.size() < 3 || c.size() > 4 || !std::all_of(c.begin(), c.end(), Finite)) {
            error = "a gradient key is {\"time\": t, \"color\": [r, g, b(, a)]}";
            return false;
        }
        // A colour without alpha is opaque: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
        Key key{k["time"].get<float>(),
                {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                 c.size() == 4 ? c[3].get<float>() : 1.0f}};
        out.keys.push_back(key);
    }
    std::stable_sort(out.keys.begin(), out.keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    return true;
}

}  // namespace apo::parts
