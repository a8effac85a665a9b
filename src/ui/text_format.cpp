#include "ui/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace apo::game {
namespace {

std::string TwoDigits(std::int64_t value) {
    return (value <= 9 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string GetTimeString(double time) {
    // Game time can reach years under warp, so count in 64 bits; NaN reads as zero and values
    // beyond the 64-bit range saturate instead of overflowing.
    if (std::isnan(time)) time = 0;
    time = std::clamp(time, -9.0e15, 9.0e15);
    const auto whole = static_cast<std::int64_t>(time);
    const std::int64_t days = whole / 86400;
    const std::int64_t hours = whole / 3600 % 24;
    const std::int64_t minutes = whole / 60 % 60;
    const std::int64_t seconds = whole % 60;
    if (days >= 1)
        return std::to_string(days) + "d " + TwoDigits(hours) + "h " + TwoDigits(minutes) + "m " +
               TwoDigits(seconds) + "s";
    if (hours >= 1)
        return std::to_string(hours) + "h " + TwoDigits(minutes) + "m " + TwoDigits(seconds) + "s";
    if (minutes >= 1) return std::to_string(minutes) + "m " + TwoDigits(seconds) + "s";
    return std::to_string(seconds) + "s";
}

int GetFigure(double value) {
    if (std::isnan(value)) return 0;
    // Powers of ten up to the largest double: an infinite value counts every one of them
    // instead of looping for ever.
    int figures = 0;
    double power = 1;
    while (power <= value && std::isfinite(power)) {
        ++figures;
        power *= 10;
    }
    return figures;
}

}  // namespace apo::game
