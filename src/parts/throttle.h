#pragma once
// The throttle lever and what it means: the effective throttle is the lever position to the
// power 1.6, so the low end of the lever gives fine control.

#include <string>

#include "parts/vessel.h"

namespace apo::parts {

// Lever position 0..1; anything else (NaN included) is pulled into that range.
float ClampThrottleRaw(float throttleRaw);
// raw ^ 1.6 in float, as engines and fuel flow use it.
float EffectiveThrottle(float throttleRaw);
inline float EffectiveThrottle(const Vessel::Throttle& t) {
    return EffectiveThrottle(t.throttleRaw);
}
Vessel::Throttle MakeThrottle(bool throttleOn, float throttleRaw);

// The percentage the throttle bar shows: "32%", "7.6%", "0.1%", "0%".
std::string ThrottlePercentText(float throttleRaw);

// Lever changes go through here: engines follow at once.
void SetThrottle(Vessel& vessel, const Vessel::Throttle& newThrottle);

}  // namespace apo::parts
