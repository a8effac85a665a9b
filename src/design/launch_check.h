#pragma once
// What the launch button finds wrong with a design, in the order it asks: no parts (nothing
// happens), no control, parts not joined to the control part (they would fall away on the
// pad), too little thrust (only when the design has an engine at all: a rover needs none), no
// parachute. The warnings' texts come from the message table the caller hands in.

#include <string>
#include <string_view>

#include "texts/message_table.h"

namespace apo::design {

class PartGrid;

enum class LaunchWarning { NoParts, NoControl, Detached, LowThrust, NoParachute, None };

LaunchWarning CheckLaunch(const PartGrid& grid);
// Whether any part of the grid has an engine, covered or not.
bool HasEngine(const PartGrid& grid);
// A thrust-to-weight ratio that cannot lift off: below 1, and also NaN (no mass).
bool CannotLiftOff(float thrustToWeight);

struct LaunchWarningText {
    std::string text;
    int windowWidth;
    int windowHeight;
    std::string cancelCaption;
};
inline constexpr int kLaunchWarningButtonSize = 275;
// The caption of the button that launches anyway.
std::string LaunchConfirmCaption(const texts::MessageTable& table = texts::MessageTable::Default());
// The text and window of a warning; empty text for NoParts and None.
LaunchWarningText WarningText(LaunchWarning warning,
                              const texts::MessageTable& table = texts::MessageTable::Default());

}  // namespace apo::design
