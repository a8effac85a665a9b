#pragma once
// The flight interface's texts: lengths with their unit, the speed, the height and speed
// readout with the optional orbit figures, and the time-warp messages. Lengths in metres,
// speeds in m/s.

#include <array>
#include <string>

namespace apo::game::flight {

// "57.8m", "4321m", "12.3km", "250.00Mm": truncated to the unit's decimals, never rounded up;
// empty for an infinite value, "0.0m" for NaN or a negative value.
std::string RoundUI(double value);

// Integer part; below 100 m/s one truncated decimal unless both are zero: 0 -> "0",
// 5 -> "5.0", 0.34 -> "0.3", 150.7 -> "150".
std::string SpeedText(double velocity);

// Whole degrees, rounded, in -180..180 ("0" for straight up, never "-0"; "0" for NaN).
std::string PitchText(double degreesFromVertical);

struct Readout {
    double velocity = 0;
    double height = 0;
    bool terrainHeight = false;
    // The craft's nose from the local vertical (degrees, positive leaning clockwise, to the
    // right of the screen in the near view); not shown while unknown (on rails).
    bool pitchKnown = false;
    double pitch = 0;
    bool orbitInfo = false;
    // Apoapsis and periapsis height above the surface (apoapsis +inf for an open orbit) and
    // eccentricity.
    std::array<double, 3> orbit{0, 0, 0};
    // False: no conic to show (gravity switched off); the three figures read as a dash.
    bool orbitKnown = true;
};
std::string ReadoutText(const Readout& readout);
// Every line the readout can take at its longest (both height forms, the widest figures, the
// warp counter's line), so that the readout is sized once for all of them.
std::string LongestReadoutForms(bool orbitInfo);
// The time-warp counter's line: how much time has passed under warp.
std::string WarpElapsedText(const std::string& duration);

// "5x 时间加速".
std::string WarpRateText(int rate);
// The refusal below the warp height; names the body's own limit where it is not 25 km.
std::string LowWarpRefusalText(double minTimewarpHeightKm);
// "无法在此高度以下改变时间速率: 25km".
std::string WarpStoppedText(double minTimewarpHeightKm);
// A kilometre figure as the messages show it: "25", "2.5".
std::string KmText(double km);

// Truncates x to this many decimals, allowing for binary doubles just below a decimal
// (128.14 is stored as 128.13999...).
double TruncateDecimals(double x, int decimals);

}  // namespace apo::game::flight
