#pragma once
// A scripted player bringing the main vessel down on the body below it under power: legs
// open, engines lit, the horizontal motion burnt away, and a descent whose speed follows the
// height above the ground (fast high up, braking in time, `touchdownSpeed` over the last
// metres), upright near the ground; the throttle is closed once the craft stands.
//
// Speeds m/s, heights metres above the terrain under the craft.

#include "flight/staging.h"

namespace apo::parts {

class FlightWorld;

class LandingPilot {
  public:
    struct Plan {
        float touchdownSpeed = 1.5f;
        // Height of the craft's centre above the ground when it stands: the last stretch is
        // flown at touchdown speed from a little above it.
        double standingHeight = 3;
        // Share of the engines' braking beyond gravity the descent may count on.
        double brakingShare = 0.4;
    };
    enum class Phase { Descend, Landed };

    LandingPilot(FlightWorld& world, Plan plan);

    // Opens the legs and lights the engines, throttle closed.
    void Start();
    // Before each physics step.
    void BeforeStep();

    Phase GetPhase() const { return phase_; }

  private:
    void SetLever(bool on, float raw);

    FlightWorld& world_;
    Plan plan_;
    Staging staging_;
    Phase phase_ = Phase::Descend;
    int stillSteps_ = 0;
};

}  // namespace apo::parts
