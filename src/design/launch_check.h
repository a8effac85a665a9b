#pragma once
// What the launch button finds wrong with a design, in the order it asks: no parts (nothing
// happens), no control, parts not joined to the control part (they would fall away on the
// pad), too little thrust (only when the design has an engine at all: a rover needs none), no
// parachute. The texts are the warnings' own.

#include <string_view>

namespace apo::design {

class PartGrid;

enum class LaunchWarning { NoParts, NoControl, Detached, LowThrust, NoParachute, None };

LaunchWarning CheckLaunch(const PartGrid& grid);
// Whether any part of the grid has an engine, covered or not.
bool HasEngine(const PartGrid& grid);
// A thrust-to-weight ratio that cannot lift off: below 1, and also NaN (no mass).
bool CannotLiftOff(float thrustToWeight);

struct LaunchWarningText {
    std::string_view text;
    int windowWidth;
    int windowHeight;
    std::string_view cancelCaption;
};
inline constexpr std::string_view kLaunchConfirmCaption = "发射";
inline constexpr int kLaunchWarningButtonSize = 275;
// The text and window of a warning; empty text for NoParts and None.
LaunchWarningText WarningText(LaunchWarning warning);

}  // namespace apo::design
