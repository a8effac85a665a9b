#pragma once
// The parts of one vessel: collecting them from a root over joints, laying them out from the
// joint anchors, mass and centre of mass, the module lists, and splitting into several vessels
// when joints or parts go.

#include <memory>
#include <string>
#include <vector>

#include "parts/build_bridge.h"

namespace apo::physics {
class Body;
}

namespace apo::parts {

class ControlModule;
class EngineModule;
class FairingModule;
class FlowModule;
class Module;
class Part;
class ResourceGroup;
class RcsModule;
class ResourceModule;
class TorqueModule;
class Vessel;

class PartsManager {
  public:
    // Element 0 is the root; the rest in breadth-first order over joints.
    std::vector<Part*> parts;
    bool partToPartDamage = true;
    physics::Body* rb2d = nullptr;
    float torque = 0;
    std::vector<ControlModule*> controlModules;
    // The vessel's modules filed by kind, in part order.
    std::vector<EngineModule*> engineModules;
    std::vector<TorqueModule*> torqueModules;
    std::vector<RcsModule*> rcsModules;
    std::vector<FairingModule*> fairingModules;
    std::vector<FlowModule*> flowModules;
    std::vector<std::unique_ptr<ResourceGroup>> resourceGrups;
    std::vector<ResourceGroup*> rcsFuel;

    explicit PartsManager(Vessel* owner);
    ~PartsManager();
    PartsManager(const PartsManager&) = delete;
    PartsManager& operator=(const PartsManager&) = delete;

    void GetConnectedParts(Part* startPart, Vessel* vessel);
    void UpdatePartsGruping(bool disablePartToPartDamage, Vessel* vessel);
    void ResetsParts();
    std::vector<Module*> GetModules() const;
    void SortModules(const std::vector<Module*>& modules, Vessel* vessel);
    void SortResourceGrups(const std::vector<ResourceModule*>& tanks);
    void UpdateCenterOfMass();
    void UpdateTorque();
    // Moves the body's origin to its centre of mass; nothing moves in the world.
    void ReCenter();
    Part* GetCenterPart() const;
    void DisablePartToPartDamage(float disableTime);
    void EnablePartToPartDamage();
    bool TakeFromAllFuelGrups(double removeAmount);

    // Scene time at which damage comes back on; negative when nothing is pending.
    double enableDamageAt = -1;

    // Destroys every resource group of this vessel.
    void DestroyGroups();

  private:
    Vessel* owner_;
};

}  // namespace apo::parts
