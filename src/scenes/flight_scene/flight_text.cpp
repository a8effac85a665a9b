/*
 * Formats flight figures as text for the readout and the warp messages. Numbers are first made
 * presentable, with values that are not finite or out of range replaced and decimals cut, then
 * placed into phrases from the language table. ReadoutText joins the lines its flags ask for, and
 * LongestReadoutForms runs it on extreme values to get a text for sizing.
 */
#include "scenes/flight_scene/flight_text.h"

#include <cmath>
#include <cstdio>

#include "game/language.h"
#include "ui/text_format.h"

namespace apo::game::flight {
namespace {

// A binary double may sit this far (relative) below the decimal it was meant to be.
constexpr double kDecimalSlack = 1e-9;

// Rounds to nearest, so a figure that must not round up has to be truncated first.
std::string Fixed(double x, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
    return buffer;
}

}  // namespace

// Adds a little before the floor, relative to the scaled value but at least 1e-9: 57.89 to one
// decimal gives 578.9, then 578, then 57.8, while a product a hair under 12814 still counts as
// 12814. Negative values go down, away from zero.
double TruncateDecimals(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = x * scale;
    return std::floor(scaled + kDecimalSlack * std::max(1.0, std::fabs(scaled))) / scale;
}

std::string RoundUI(double value) {
    if (std::isinf(value) && value > 0) return "";
    // Written as a negation so that NaN also becomes 0.
    if (!(value >= 0)) value = 0;
    double shown = value;
    int decimals = 0;
    const char* unit = "m";
    // The unit follows the untruncated value: 9999.9 reads 9999m, 10000 reads 10.0km and 100000000
    // reads 100.00Mm.
    if (value < 100) {
        decimals = 1;
    } else if (value < 10000) {
        decimals = 0;
    } else if (value < 100000000) {
        shown = value / 1000;
        decimals = 1;
        unit = "km";
    } else {
        shown = value / 1000000;
        decimals = 2;
        unit = "Mm";
    }
    return Fixed(TruncateDecimals(shown, decimals), decimals) + unit;
}

std::string SpeedText(double velocity) {
    if (!std::isfinite(velocity) || velocity < 0) velocity = 0;
    // Works in tenths: 150.7 gives 1507, so whole 150 and decimal 7, which is dropped from 100 up.
    // The rounding below absorbs a product such as 2.9999999.
    const double tenths = TruncateDecimals(velocity, 1) * 10;
    const long long whole = static_cast<long long>(std::floor(tenths / 10 + kDecimalSlack));
    const int decimal = static_cast<int>(std::llround(tenths) % 10);
    std::string text = std::to_string(whole);
    if (velocity < 100 && (whole != 0 || decimal != 0)) text += "." + std::to_string(decimal);
    return text;
}

std::string PitchText(double degreesFromVertical) {
    if (!std::isfinite(degreesFromVertical)) return "0";
    const double d = std::remainder(degreesFromVertical, 360.0);  // -180..180
    long long whole = std::llround(d);
    // Straight down can come out with either sign, and -179.6 rounds to -180; both read 180.
    if (whole == -180) whole = 180;
    return std::to_string(whole);
}

std::string ReadoutText(const Readout& r) {
    const texts::MessageTable& t = game::Texts();
    std::string text = t.Format(r.terrainHeight ? "readout.heightTerrain" : "readout.height",
                                {RoundUI(std::max(0.0, r.height))});
    text += t.Format("readout.speed", {SpeedText(r.velocity)});
    if (r.pitchKnown) text += t.Format("readout.pitch", {PitchText(r.pitch)});
    if (r.orbitInfo) {
        const double apo = r.orbit[0], peri = r.orbit[1], ecc = r.orbit[2];
        if (!r.orbitKnown) {
            const std::string none(t.Get("readout.none"));
            text += t.Format("readout.apoapsis", {none});
            text += t.Format("readout.periapsis", {none});
            text += t.Format("readout.eccentricity", {none});
            return text;
        }
        // RoundUI returns nothing for infinity, so an open orbit's apoapsis gets its figure here.
        text += t.Format("readout.apoapsis",
                         {std::isinf(apo) ? std::string("0.0m") : RoundUI(std::max(0.0, apo))});
        text += t.Format("readout.periapsis", {RoundUI(std::max(0.0, peri))});
        text += t.Format("readout.eccentricity", {Fixed(std::isfinite(ecc) ? ecc : 0.0, 2)});
    }
    return text;
}

std::string LongestReadoutForms(bool orbitInfo) {
    Readout r;
    r.terrainHeight = true;
    r.height = 9999;    // the terrain height reads in metres up to here
    r.velocity = 9999;  // faster than anything leaves a planet
    r.pitchKnown = true;
    // A minus sign and three digits, the widest pitch there is.
    r.pitch = -179;
    r.orbitInfo = orbitInfo;
    // Each height reads 99999.9km, just before RoundUI changes to Mm.
    r.orbit = {99999999, 99999999, 0.99};
    std::string text = ReadoutText(r);
    r.terrainHeight = false;
    r.height = 99999999;  // the widest kilometre figure
    text += "\n" + ReadoutText(r);
    // A warp of days is rare: its counter may shrink the readout then.
    text += "\n" + WarpElapsedText("23h 59m 59s");
    return text;
}

std::string WarpElapsedText(const std::string& duration) {
    return game::Texts().Format("hud.warpElapsed", {duration});
}

std::string WarpRateText(int rate) {
    return game::Texts().Format("warp.rate", {std::to_string(rate)});
}

std::string KmText(double km) {
    if (!std::isfinite(km)) return "0";
    char buffer[64];
    // Six significant digits without trailing zeros: 25 stays 25 and 2.50 becomes 2.5.
    std::snprintf(buffer, sizeof buffer, "%.6g", km);
    return buffer;
}

std::string LowWarpRefusalText(double minTimewarpHeightKm) {
    return game::Texts().Format("warp.lowRefused", {KmText(minTimewarpHeightKm)});
}

std::string WarpStoppedText(double minTimewarpHeightKm) {
    return game::Texts().Format("warp.stopped", {KmText(minTimewarpHeightKm)});
}

}  // namespace apo::game::flight
