#pragma once
// Tanks that behave as one pool: every tank of a group has the same fill ratio. Amounts are
// doubles here; each tank holds its share as a float so a regroup keeps the amounts.

#include <vector>

#include "parts/resource.h"

namespace apo::parts {

class FlowModule;
class ResourceModule;

class ResourceGroup {
  public:
    Resource::Type resourceType = Resource::Type::Fuel;
    double resourceAmount = 0;
    double resourceSpace = 0;
    double resourcePercent = 0;
    bool empty = false;
    bool full = false;
    // Set by the flight interface for this group's gauge; its bar follows resourcePercent.
    void* fuelIcon = nullptr;
    std::vector<ResourceModule*> resourceModules;
    std::vector<FlowModule*> flowModules;

    void Initialize(const std::vector<ResourceModule*>& all, std::size_t currentIndex,
                    Resource::Type type);
    void AddResourceModule(ResourceModule* tank);
    void GetConnectedResourceModules(ResourceModule* start);
    void TakeResource(double amount);
    void AddResource(double amount);
    void SetTanks();
    // Releases the tanks and every flow module's reference to this group.
    void DestroyGroup();
};

}  // namespace apo::parts
