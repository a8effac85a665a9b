#pragma once
// Keyframed curves and colour gradients for part animations. Between keys both interpolate
// linearly; outside the keys they hold the end values. An empty curve reads 0, an empty
// gradient white.

#include <string>
#include <vector>

#include "platform/json/json.h"

namespace apo::parts {

struct Curve {
    struct Key {
        float time = 0;
        float value = 0;
    };
    std::vector<Key> keys;  // sorted by time

    float Evaluate(float t) const;
    // [[t, v], ...] or [{"time": t, "value": v}, ...]; false with a reason on anything else.
    static bool FromJson(const json::Json& j, Curve& out, std::string& error);
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Gradient {
    struct Key {
        float time = 0;
        Color color;
    };
    std::vector<Key> keys;  // sorted by time

    Color Evaluate(float t) const;
    // [{"time": t, "color": [r, g, b, a]}, ...]
    static bool FromJson(const json::Json& j, Gradient& out, std::string& error);
};

}  // namespace apo::parts
