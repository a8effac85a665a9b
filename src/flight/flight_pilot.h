#pragma once
// A scripted player for headless flights: throttle, staging at given times and a heading to
// hold from given times on, all through the controls a player has (the throttle lever, the
// turn input and the same staging as the player's stage control).

#include <utility>
#include <vector>

#include "flight/staging.h"
#include "parts/build_bridge.h"

namespace apo::parts {

class FlightWorld;
class Part;
class Vessel;

class FlightPilot {
  public:
    struct Plan {
        float throttle = 1;           // lever position 0..1
        std::vector<double> stageAt;  // scene seconds, each fires the next separator
        // (scene seconds, heading in degrees from the local vertical, positive clockwise)
        std::vector<std::pair<double, float>> steer;
    };

    FlightPilot(FlightWorld& world, Plan plan);

    // At t = 0: ignites the engines that can burn and opens the throttle.
    void Start();
    // Before each physics step: staging and steering for the coming step.
    void BeforeStep();

    // The main vessel's heading from the local vertical, degrees, positive clockwise.
    double Heading() const;

  private:
    FlightWorld& world_;
    Plan plan_;
    std::size_t nextStage_ = 0;
    Staging staging_;
};

}  // namespace apo::parts
