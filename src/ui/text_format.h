#pragma once
// Small text helpers shared by the interface: durations and digit counts.

#include <string>

namespace apo::game {

// "1d 02h 03m 04s", "1h 02m 05s", "2m 05s", "7s". NaN reads "0s".
std::string GetTimeString(double time);

// Digits of the integer part: how many of 1, 10, 100, ... are <= value; 0 below 1.
int GetFigure(double value);

}  // namespace apo::game
