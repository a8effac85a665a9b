#pragma once
// Curves and gradients as authored data.
//
// A curve is an array of keys; a key is [time, value] (the curve runs straight to its
// neighbours) or [time, value, inTangent, outTangent]. A gradient is an array of
// {"time": t, "color": [r, g, b, a]}.

#include <optional>
#include <string>

#include "platform/json/json.h"
#include "platform/noise/color_gradient.h"
#include "platform/noise/curve.h"

namespace apo::noise {

// nullopt with a one-line reason in *error when the value is not a usable curve.
std::optional<Curve> CurveFromJson(const json::Json& value, std::string* error);
json::Json CurveToJson(const Curve& curve);

std::optional<ColorGradient> GradientFromJson(const json::Json& value, std::string* error);

}  // namespace apo::noise
