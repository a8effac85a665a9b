#pragma once
// The rules of the faster button and the game clock under time warp: when raising the rate is
// refused and with which message, and how far game time runs in one frame.

#include <optional>
#include <string>
#include <vector>

namespace apo::game::flight {

// Rates by phase; phase 0 is real time and must be 1.
std::vector<int> DefaultWarpSpeeds();

struct WarpCheck {
    double mainVesselHeight = 0;
    double minTimewarpHeightKm = 0;
    bool timeWarping = false;
    bool hasMainVessel = false;
    bool onSurface = false;
    double speed = 0;  // global, in the plane
    bool throttleOn = false;
    float throttleRaw = 0;
    bool engineOn = false;  // any of the main vessel's engines is switched on
};
// The refusal message of the faster button, or none when the rate may rise.
std::optional<std::string> AccelerateRefusal(const WarpCheck& check);

// Game seconds one frame adds at this rate. The frame time is capped first, so a stall (the
// game resumed after a pause) does not leap through hours of warped time.
inline constexpr double kMaxGameFrameTime = 0.05;
double GameTimeStep(double frameTime, int rate);

// Whether warp may be offered (the button's colour): on, high enough, or parked and still.
bool WarpAllowed(const WarpCheck& check);

}  // namespace apo::game::flight
