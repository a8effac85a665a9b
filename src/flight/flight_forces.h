#pragma once
// The parts manager's force work that a real-time vessel runs once per physics step: engine
// thrust, reaction-wheel turning and stabilising, and RCS. Forces in kN, angles in degrees.

#include "parts/build_bridge.h"
#include "parts/vessel.h"

namespace apo::parts {

class PartsManager;

// Sum of the engines' thrust this step (kN).
float ApplyThrustForce(PartsManager& partsManager, float engineGimbal,
                       const Vessel::Throttle& throttle, Vessel& vessel);

// Turns with the player's input (turnInput, -1..1, main vessel only) or stabilises; updates
// horizontalAxis. True when "No control" should be shown.
bool ApplyTorqueForce(PartsManager& partsManager, bool controlAuthority, float& horizontalAxis,
                      Vessel& vessel, float turnInput, float dt);

// Fires the thrusters; false when the fuel ran out (RCS goes off).
bool ApplyRcs(Vessel& vessel, float horizontalAxis, float rcsInputDirection, bool directionInput,
              float turnInput, float dt);

}  // namespace apo::parts
