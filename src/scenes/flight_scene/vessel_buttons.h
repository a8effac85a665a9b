#pragma once
// The context buttons under the readout (switch to, recover, destroy), the debris button in the
// menu, and the recovery panel with its milestone columns: their hit boxes on the touch router,
// kept in step with what the controller offers, and the panel's drawing. Pixels on a
// 720-pixel-wide portrait screen, scaled by the router's uiScale.

#include "platform/render/draw_list.h"
#include "ui/input_controller.h"

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

class FlightInput;

inline constexpr const char* kSwitchToButton = "Switch To Button";
inline constexpr const char* kRecoverButton = "Recover Vessel Button";
inline constexpr const char* kDestroyButton = "Destroy Button";
inline constexpr const char* kCancelRecoveryButton = "Cancel Recovery Button";
inline constexpr const char* kCompleteMissionButton = "Complete Mission Button";
inline constexpr const char* kClearDebrisButton = "Clear Debris Button";
inline constexpr const char* kRecoveryHolder = "Recovery";

// The column starts this many pixels lower than its layout says, below the message line.
inline constexpr float kVesselColumnDrop = 110;

// Adds the button group (before the controls, so it wins where they overlap).
void AddVesselButtons(FlightInput& input, Controller& controller);
// Places the column as the controller's offer says; hides the turn arrows with the control pad.
void UpdateVesselButtons(FlightInput& input, const Controller& controller);
// The recovery panel behind its two buttons (drawn before them).
void DrawRecoveryPanel(render::DrawList& list, const FlightInput& input,
                       const Controller& controller, Vec2 screen);

}  // namespace apo::game::flight
