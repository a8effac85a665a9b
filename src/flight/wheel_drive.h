#pragma once
// Rover wheels in flight: once per frame each wheel spins up from the player's turn controls
// (only on the controlled craft with control authority) or brakes; once per physics step each
// wheel grips what it touches, pushing its craft (and the other body, if it moves) along the
// ground as its spin and the ground's motion disagree.

namespace apo::parts {

class FlightWorld;

void DriveWheels(FlightWorld& world, float dt);
// After the physics step: the forces act over the next one.
void GripWheels(FlightWorld& world, float dt);

}  // namespace apo::parts
