#pragma once
// A scripted player flying the main vessel to orbit by a loose gravity turn: full throttle, the
// heading following a schedule of heights, a stage fired whenever the stage is spent, the engines
// cut once the apoapsis reaches the target, a coast to near the apoapsis and a burn along the
// horizon until the periapsis reaches its target. It works the controls a player has: the throttle
// lever, the turn input and the stage control.
//
// Heights in metres above the body's radius; headings degrees from the local vertical,
// positive clockwise (the schedule's headings should be positive: the craft goes round
// clockwise).

#include <utility>
#include <vector>

#include "flight/staging.h"

namespace apo::parts {

class FlightWorld;

class AscentPilot {
  public:
    struct Plan {
        // (height, heading) points, linear between them, the last heading held above the last
        // point; empty: straight up.
        std::vector<std::pair<double, float>> turn;
        double apoapsis = 70000;
        double periapsis = 60000;
    };
    enum class Phase { Climb, Coast, Circularise, Done };

    AscentPilot(FlightWorld& world, Plan plan);

    // On the pad: ignites the engines and opens the throttle fully.
    void Start();
    // Before each physics step.
    void BeforeStep();

    Phase GetPhase() const { return phase_; }
    int StagesFired() const { return stagesFired_; }
    // The schedule's heading at a height.
    double ScheduledHeading(double height) const;

  private:
    void SetThrottleOn(bool on);
    double AvailableThrust() const;

    FlightWorld& world_;
    Plan plan_;
    Staging staging_;
    Phase phase_ = Phase::Climb;
    int stagesFired_ = 0;
    int stageCooldown_ = 0;
};

const char* AscentPhaseName(AscentPilot::Phase phase);

class Vessel;
// True when the vessel's stage is spent: no engine that nothing covers burns (the pilots light
// every uncovered engine, so one that is off has burnt out), or one has burnt out and the next
// separator to fire is a side separator (boosters dropped while the core burns on). Boosters
// fixed to the core ride along until the core is spent too.
bool NeedsStage(const Vessel& vessel);

}  // namespace apo::parts
