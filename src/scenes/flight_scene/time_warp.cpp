/*
 * Stateless rules that judge a snapshot of the flight and turn frame time into game time.
 */
#include "scenes/flight_scene/time_warp.h"

#include <algorithm>
#include <cmath>

#include "game/language.h"
#include "scenes/flight_scene/flight_text.h"

namespace apo::game::flight {

std::vector<int> DefaultWarpSpeeds() {
    return {1, 5, 10, 25, 50, 100, 1000, 10000, 100000};
}

std::optional<std::string> AccelerateRefusal(const WarpCheck& c) {
    // The height limit, converted from km to metres, applies only to starting warp; once warping,
    // only a firing engine refuses a faster rate.
    if (!c.timeWarping && c.mainVesselHeight < c.minTimewarpHeightKm * 1000) {
        if (!c.onSurface) return LowWarpRefusalText(c.minTimewarpHeightKm);
        if (!(c.speed < 0.05)) return std::string(game::Texts().Get("warp.onSurfaceMoving"));
    }
    if (c.throttleOn && c.throttleRaw > 0 && c.engineOn)
        return std::string(game::Texts().Get("warp.accelerating"));
    return std::nullopt;
}

double GameTimeStep(double frameTime, int rate) {
    if (!(frameTime > 0)) return 0;
    // A one-second stall at rate 100 counts as 0.05 s and adds about 5 game seconds, not 100.
    const float dt = float(std::min(frameTime, kMaxGameFrameTime));
    return double(dt * float(std::max(rate, 0)));
}

bool WarpAllowed(const WarpCheck& c) {
    return c.timeWarping || c.mainVesselHeight > c.minTimewarpHeightKm * 1000 ||
           (c.hasMainVessel && c.speed < 0.1 && c.onSurface);
}

}  // namespace apo::game::flight
