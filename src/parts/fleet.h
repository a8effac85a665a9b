#pragma once
// The flight scene's parts and vessels: owns them, makes vessels from loose parts, runs their
// per-step work, and breaks parts on hard impacts. Breaks found while the physics world steps
// are queued and applied once the step has finished, with one regroup per vessel.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "parts/flight_state.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "texts/message_table.h"

namespace apo::physics {
class World;
struct Contact;
}  // namespace apo::physics

namespace apo::parts {

class PartDatabase;
class ResourceModule;

struct FuelTransfer {
    ResourceModule* fromTank = nullptr;
    ResourceModule* toTank = nullptr;
    // "Transferring" was said for this pair (once per transfer, not every step).
    bool announced = false;
};

class Fleet {
  public:
    // The flight's shared state outlives the fleet; the fleet reads and writes the main and
    // selected vessel, the rules and the connectivity counter there.
    Fleet(physics::World& world, FlightState& state);
    ~Fleet();
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    physics::World& World() const { return world_; }
    FlightState& State() const { return state_; }
    const std::vector<std::unique_ptr<Vessel>>& Vessels() const { return vessels_; }
    std::vector<Part*> AllParts() const;

    // Takes ownership of a part that is not yet on a vessel.
    Part* AddPart(std::unique_ptr<Part> part, Vec2 worldPosition = {}, float worldRotationDeg = 0);

    // One vessel per connected group of the given loose parts, in order. Each gets the
    // motion's velocity at its own centre of mass.
    std::vector<Vessel*> CreateVesselsFromParts(const std::vector<Part*>& parts,
                                                const Vessel::Motion& motion,
                                                const Vessel::Throttle& throttle,
                                                const std::vector<std::string>& achievements);
    Vessel* CreateVessel(Part* startPart, const Vessel::Motion& motion,
                         const Vessel::Throttle& throttle,
                         const std::vector<std::string>& achievements);
    void DestroyVessel(Vessel* vessel);

    // Destroys parts together: joints go first, then each touched vessel regroups once.
    void DestroyParts(const std::vector<Part*>& parts, bool createExplosion,
                      bool disablePartToPartDamage);

    // Contact from the physics world: queues the parts the impact breaks.
    void HandleContact(const physics::Contact& contact);
    void ApplyBreaks();
    std::size_t PendingBreaks() const { return breaks_.size(); }

    // Once per physics step, before the world steps: flows, centre of mass, damage timers.
    void FixedStep(float dt);
    // Once per frame: animations.
    void FrameStep(float dt);
    double Time() const { return time_; }

    Vessel* MainVessel() const;
    void SetMainVessel(Vessel* vessel);
    bool InfiniteFuel() const;
    bool UnbreakableParts() const;
    void ShowMessage(std::string_view text) const;
    // The table the flight's messages are written from; the scene hands in its language.
    const texts::MessageTable* texts = &texts::MessageTable::Default();
    const texts::MessageTable& Texts() const { return *texts; }
    int& ConnectionCounter();

    FuelTransfer fuelTransfer;
    // The parts that modules make in flight (separator and fairing halves) come from here.
    const PartDatabase* database = nullptr;
    // The scene's hooks; all optional. Messages go to the log when none is set.
    std::function<void(std::string_view)> showMessage;
    std::function<void(Vec2 worldPoint, float scale)> onExplosion;
    std::function<void(Vessel* newMain)> onMainVesselChanged;

    // Frees vessels and parts that were destroyed (kept until no caller can hold them).
    void CollectGarbage();

  private:
    friend class Vessel;
    friend class PartsManager;
    void AfterRegroup(Vessel* vessel, const std::vector<Vessel*>& pieces);

    physics::World& world_;
    FlightState& state_;
    std::vector<std::unique_ptr<Part>> parts_;
    std::vector<std::unique_ptr<Vessel>> vessels_;
    std::vector<std::unique_ptr<Part>> deadParts_;
    std::vector<std::unique_ptr<Vessel>> deadVessels_;
    std::vector<Part*> breaks_;
    double time_ = 0;
    int vesselCounter_ = 0;
};

// Whether an impact at this squared relative speed breaks the part the shape belongs to.
bool BreaksOnImpact(const Part::ColliderTag& tag, float relativeSpeedSquared, bool partToPartDamage,
                    bool unbreakableParts);

}  // namespace apo::parts
