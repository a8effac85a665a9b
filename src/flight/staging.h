#pragma once
// Staging of the main vessel, the one way both the player's stage control and the scripted
// pilot fire a stage: ignite the engines that can burn, or fire the lowest separator that has
// not fired (with any level with it) and then ignite what it uncovered.

namespace apo::parts {

class FlightWorld;

class Staging {
  public:
    explicit Staging(FlightWorld& world) : world_(world) {}

    // Ignites every engine of the main vessel that is off and uncovered.
    void IgniteEngines();
    // Fires the main vessel's lowest unfired separators (along the craft's own axis; those level
    // with each other go together), lets the world make the new vessels, then ignites the
    // engines; false when none is left.
    bool ActivateNextStage();

  private:
    FlightWorld& world_;
};

}  // namespace apo::parts
