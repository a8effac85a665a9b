/*
 * Converts lever positions into effective throttle and passes changes on to the engines. The
 * constructor derives both stored values from the same raw position, so they can't disagree, and
 * SetThrottle rebuilds the state before handing it out.
 */
#include "parts/throttle.h"

#include <cmath>

#include "parts/engine_module.h"

namespace apo::parts {

float ClampThrottleRaw(float throttleRaw) {
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(throttleRaw > 0)) return 0;
    return throttleRaw < 1 ? throttleRaw : 1;
}

float EffectiveThrottle(float throttleRaw) {
    return std::pow(ClampThrottleRaw(throttleRaw), 1.6f);
}

Vessel::Throttle MakeThrottle(bool throttleOn, float throttleRaw) {
    return Vessel::Throttle(throttleOn, throttleRaw);
}

Vessel::Throttle::Throttle(bool on, float raw)
    : throttleOn(on), throttle(EffectiveThrottle(raw)), throttleRaw(ClampThrottleRaw(raw)) {}

json::Json Vessel::Throttle::ToJson() const {
    json::Json j = json::Json::object();
    j["throttleOn"] = throttleOn;
    j["throttle"] = json::FloatForJson(throttle);
    j["throttleRaw"] = json::FloatForJson(throttleRaw);
    return j;
}

Vessel::Throttle Vessel::Throttle::FromJson(const json::Json& j) {
    // The saved "throttle" is not read back; the constructor derives it again from the raw
    // position.
    return Throttle(json::GetBool(j, "throttleOn", false), json::GetFloat(j, "throttleRaw", 0));
}

std::string ThrottlePercentText(float throttleRaw) {
    // Digits are cut, not rounded: raw 0.5 gives 32.99 and shows "32%", raw 0.2 gives 7.61 and
    // shows "7.6%".
    const float p = EffectiveThrottle(throttleRaw) * 100.0f;
    if (p > 10) return std::to_string(int(p)) + "%";
    if (p >= 0.1f)
        return std::to_string(int(p)) + "." + std::to_string(int(std::fmod(p, 1.0f) * 10.0f)) + "%";
    return p > 0 ? "0.1%" : "0%";
}

void SetThrottle(Vessel& vessel, const Vessel::Throttle& newThrottle) {
    vessel.throttle = MakeThrottle(newThrottle.throttleOn, newThrottle.throttleRaw);
    for (EngineModule* e : vessel.partsManager.engineModules)
        e->UpdateEngineThrottle(vessel.throttle);
}

}  // namespace apo::parts
