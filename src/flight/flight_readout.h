#pragma once
// What a headless flight reports about its main vessel: time, height above the body's radius,
// global speed in the plane, vertical speed, mass (t), fuel left (t, liquid and solid), thrust
// (kN, last step), flight state and how many vessels exist.

#include <string>

#include "platform/json/json.h"

namespace apo::parts {

class FlightWorld;
class Vessel;

struct FlightReadout {
    double t = 0;
    double altitude = 0;
    double speed = 0;
    double verticalSpeed = 0;
    double mass = 0;
    double fuel = 0;
    double thrust = 0;
    std::string state = "None";
    int vessels = 0;

    static FlightReadout Of(FlightWorld& world);
    json::Json ToJson() const;
};

// Fuel and solid fuel in the vessel's tanks, tonnes.
double FuelOf(const Vessel& vessel);

}  // namespace apo::parts
