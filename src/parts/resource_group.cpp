/*
 * Pools tanks of one resource so that they fill and drain together. Initialize gathers the tanks
 * and sums their space and amount; after that TakeResource and AddResource change the total and
 * SetTanks writes each tank's share back. The empty and full flags mark the ends of the range, and
 * leaving an end wakes the flow modules that had stopped there. Groups and flow modules point at
 * each other, so DestroyGroup has to run before a group goes away.
 */
#include "parts/resource_group.h"

#include <algorithm>

#include "parts/joint.h"
#include "parts/resource_module.h"
#include "parts/vessel.h"

namespace apo::parts {

// Expects a newly made group, since the lists are cleared here but the totals are only added to. A
// global type takes every matching tank from currentIndex on; other types flood out from that one
// tank.
void ResourceGroup::Initialize(const std::vector<ResourceModule*>& all, std::size_t currentIndex,
                               Resource::Type type) {
    resourceType = type;
    resourceModules.clear();
    flowModules.clear();
    if (currentIndex >= all.size()) return;
    if (Resource::GrupsGlobally(type)) {
        for (std::size_t i = currentIndex; i < all.size(); ++i)
            if (all[i]->resourceType == type) AddResourceModule(all[i]);
    } else {
        GetConnectedResourceModules(all[currentIndex]);
    }
    SetTanks();
    empty = resourcePercent == 0;
    full = resourcePercent >= 1;
}

void ResourceGroup::AddResourceModule(ResourceModule* tank) {
    resourceModules.push_back(tank);
    resourceSpace += tank->resourceSpace;
    resourceAmount += tank->resourceAmount.FloatValue();
    tank->resourceGroup = this;
}

void ResourceGroup::GetConnectedResourceModules(ResourceModule* start) {
    AddResourceModule(start);
    Part* first = start->part;
    if (!first) return;
    int& counter = first->vessel ? first->vessel->ConnectionCounter() : first->connectionCheckId;
    // A fresh stamp makes all marks from earlier searches stale, so nothing has to be cleared
    // first.
    const int stamp = ++counter;
    first->connectionCheckId = stamp;
    std::vector<Part*> queue{first};
    for (std::size_t front = 0; front < queue.size(); ++front) {
        Part* p = queue[front];
        for (const auto& joint : p->joints) {
            if (!joint->resourceFlow) continue;
            Part* q = joint->Other(p);
            if (!q || q->connectionCheckId == stamp) continue;
            // Marked before its tank is checked, so a part is looked at once even in a loop of
            // joints. A part without a matching tank is not queued, so the flood does not pass
            // through it.
            q->connectionCheckId = stamp;
            ResourceModule* tank = q->GetResourceModule();
            if (tank && tank->resourceType == start->resourceType) {
                queue.push_back(q);
                AddResourceModule(tank);
            }
        }
    }
}

void ResourceGroup::SetTanks() {
    // A group without capacity reads as 0 % rather than 0/0.
    resourcePercent = resourceSpace > 0 ? resourceAmount / resourceSpace : 0;
    // Spaces of 10 and 30 holding 20 in total give 0.5, so the tanks get 5 and 15.
    for (ResourceModule* tank : resourceModules)
        tank->resourceAmount.SetFloatValue(float(tank->resourceSpace * resourcePercent));
}

void ResourceGroup::TakeResource(double amount) {
    // Asking for exactly what is left, or more, ends at 0 and sets empty, so the total never goes
    // negative.
    if (amount < resourceAmount) {
        resourceAmount -= amount;
    } else {
        resourceAmount = 0;
        empty = true;
    }
    SetTanks();
    // The first draw from a full group makes room again, so producers stopped for lack of space
    // get this group back and update their state.
    if (full) {
        full = false;
        for (std::size_t i = 0; i < flowModules.size(); ++i) {
            FlowModule* f = flowModules[i];
            if (f->state == FlowModule::State::NoSpace &&
                f->flowType == FlowModule::FlowType::Positive) {
                f->withSpace.push_back(this);
                f->UpdateState();
            }
        }
    }
}

void ResourceGroup::AddResource(double amount) {
    // Anything beyond the free space is dropped: 9.5 of 10 plus 2 stays at 10 and sets full.
    if (amount < resourceSpace - resourceAmount) {
        resourceAmount += amount;
    } else {
        resourceAmount = resourceSpace;
        full = true;
    }
    SetTanks();
    if (empty) {
        empty = false;
        for (std::size_t i = 0; i < flowModules.size(); ++i) {
            FlowModule* f = flowModules[i];
            if (f->state == FlowModule::State::NoResource &&
                f->flowType == FlowModule::FlowType::Negative) {
                f->withResource.push_back(this);
                f->UpdateState();
            }
        }
    }
}

void ResourceGroup::DestroyGroup() {
    // A tank that already points at another group keeps that pointer.
    for (ResourceModule* tank : resourceModules)
        if (tank->resourceGroup == this) tank->resourceGroup = nullptr;
    for (FlowModule* f : flowModules) f->ForgetGroup(this);
    resourceModules.clear();
    flowModules.clear();
}

}  // namespace apo::parts
