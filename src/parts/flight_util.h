#pragma once
// Small helpers the flight modules share: messages, the main-vessel test, angles, body-frame
// placement of a part. Internal to the parts library.

#include <string>
#include <string_view>

#include "parts/build_bridge.h"
#include "parts/flight_state.h"
#include "parts/resource.h"
#include "texts/message_table.h"

namespace apo::parts {

class Part;
class Vessel;

bool IsMainVessel(const Vessel* vessel);
// The flight the part's vessel is in, or none (a part on no vessel, or a vessel on no fleet).
const FlightState* FlightOf(const Part* part);
// Time warp is on in the part's flight.
bool TimeWarping(const Part* part);
// Through the vessel's fleet when there is one, otherwise to the log.
void ShowMessage(const Part* part, std::string_view text);
// The message table of the part's flight (the default table for a part on no fleet).
const texts::MessageTable& TextsOf(const Part* part);
// A resource's name lower-cased the way the messages use it (ASCII letters only change).
std::string LowerResourceName(Resource::Type type,
                              const texts::MessageTable& table = texts::MessageTable::Default());

// Signed shortest difference to - from, wrapped into -180..180 (degrees).
float DeltaAngle(float from, float to);

// The part's centre of mass in the body frame.
Vec2 BodyFrameCenterOfMass(const Part& part);
// A part-frame direction in world coordinates (orientation, then the body's turn).
Vec2 WorldDirection(const Part& part, Vec2 partFrameDirection);

}  // namespace apo::parts
