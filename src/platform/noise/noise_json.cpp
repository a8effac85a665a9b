/*
 * Converts curves and gradients to and from JSON arrays of keys. Reading stops at the first bad
 * key, with a message naming its index and no partial result. Sorting is left to the Curve and
 * ColorGradient constructors.
 */
#include "platform/noise/noise_json.h"

#include <cmath>
#include <utility>
#include <vector>

namespace apo::noise {
namespace {

// The error pointer may be null when the caller does not want the reason.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool FiniteNumber(const json::Json& v, float* out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The limit lies just below the largest float, about 3.4e38, so the cast cannot overflow. On
    // failure *out is left alone.
    if (!std::isfinite(d) || std::fabs(d) > 3e38) return false;
    *out = static_cast<float>(d);
    return true;
}

}  // namespace

std::optional<Curve> CurveFromJson(const json::Json& value, std::string* error) {
    if (!value.is_array() || value.empty()) {
        Fail(error, "a curve must be a non-empty array of keys");
        return std::nullopt;
    }
    if (value.size() > 4096) {
        Fail(error, "a curve has more than 4096 keys");
        return std::nullopt;
    }
    bool allStraight = true;
    std::vector<Curve::Key> keys;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json::Json& k = value[i];
        // Anything that is not an array gets size 0 and fails the same test as a wrong length.
        const std::size_t n = k.is_array() ? k.size() : 0;
        if (n != 2 && n != 4) {
            Fail(error, "curve key " + std::to_string(i) +
                            " must be [time, value] or [time, value, inTangent, outTangent]");
            return std::nullopt;
        }
        float f[4] = {0, 0, 0, 0};
        for (std::size_t j = 0; j < n; ++j) {
            if (!FiniteNumber(k[j], &f[j])) {
                Fail(error, "curve key " + std::to_string(i) + " has a non-finite number");
                return std::nullopt;
            }
        }
        if (n == 4) allStraight = false;
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    // Linear sorts the points before it takes slopes, so keys made only of [time, value] pairs may
    // come in any order.
    if (allStraight) {
        std::vector<std::pair<float, float>> points;
        for (const auto& k : keys) points.emplace_back(k.time, k.value);
        return Curve::Linear(points);
    }
    // Mixed keys: the short ones take straight-line slopes to their neighbours.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Keys with four numbers keep their own slopes. A short key looks at its neighbours in
        // array order, and a side without a neighbour, or without a strictly rising time, keeps
        // slope 0. In [[0,0],[2,4],[3,4,0,0]] the second key arrives with slope 2 and leaves with
        // 0.
        if (value[i].size() != 2) continue;
        if (i > 0 && keys[i].time > keys[i - 1].time)
            keys[i].inTangent =
                (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
        if (i + 1 < keys.size() && keys[i + 1].time > keys[i].time)
            keys[i].outTangent =
                (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
    }
    return Curve(std::move(keys));
}

// Writes four numbers for each key, so reading the result back takes the stored slopes instead of
// working them out again. A curve without keys becomes an empty array, which CurveFromJson
// refuses.
json::Json CurveToJson(const Curve& curve) {
    json::Json out = json::Json::array();
    for (const auto& k : curve.Keys()) {
        out.push_back({json::FloatForJson(k.time), json::FloatForJson(k.value),
                       json::FloatForJson(k.inTangent), json::FloatForJson(k.outTangent)});
    }
    return out;
}

// Unlike a curve, an empty array is accepted and gives a gradient that evaluates to white.
std::optional<ColorGradient> GradientFromJson(const json::Json& value, std::string* error) {
    if (!value.is_array()) {
        Fail(error, "a gradient must be an array of {time, color} keys");
        return std::nullopt;
    }
    if (value.size() > 4096) {
        Fail(error, "a gradient has more than 4096 keys");
        return std::nullopt;
    }
    std::vector<ColorGradient::Key> keys;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json::Json& k = value[i];
        ColorGradient::Key key;
        // The tests run from left to right, so "time" and "color" are looked up only in an object
        // known to hold them.
        const bool shaped = k.is_object() && k.contains("time") && k.contains("color") &&
                            k["color"].is_array() && k["color"].size() == 4;
        bool ok = shaped && FiniteNumber(k["time"], &key.time);
        // Stops at the first bad channel. Any finite number is accepted; channels are not limited
        // to 0 .. 1 here.
        for (int c = 0; ok && c < 4; ++c) ok = FiniteNumber(k["color"][c], &key.color[c]);
        if (!ok) {
            Fail(error, "gradient key " + std::to_string(i) +
                            " must be {\"time\": t, \"color\": [r, g, b, a]} with finite numbers");
            return std::nullopt;
        }
        keys.push_back(key);
    }
    return ColorGradient(std::move(keys));
}

}  // namespace apo::noise
