/*
 * Works out which parts hang together as one vessel and keeps the body's pose, mass and module
 * lists in line with them. A regroup stores each part's world placement, walks the joints from the
 * first part, then attaches colliders, sorts modules and sets the mass. Active parts the walk did
 * not reach are handed to the fleet to become new vessels. The first entry of the parts list is
 * the root from which every walk starts.
 */
#include "parts/parts_manager.h"

#include <algorithm>
#include <cmath>

#include "parts/engine_module.h"
#include "parts/fairing_module.h"
#include "parts/fleet.h"
#include "parts/joint.h"
#include "parts/rcs_module.h"
#include "parts/resource_group.h"
#include "parts/resource_module.h"
#include "parts/torque_module.h"
#include "parts/values_module.h"
#include "parts/vessel.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"

namespace apo::parts {

PartsManager::PartsManager(Vessel* owner) : owner_(owner) {}

PartsManager::~PartsManager() {
    DestroyGroups();
}

void PartsManager::DestroyGroups() {
    for (auto& g : resourceGrups) g->DestroyGroup();
    resourceGrups.clear();
    // These are raw pointers to the groups just freed, so they must go at the same time.
    rcsFuel.clear();
}

// The start part's world placement is read after its vessel is cleared, so its loose position and
// rotation must be current; ResetsParts stores them.
void PartsManager::GetConnectedParts(Part* startPart, Vessel* vessel) {
    for (Part* p : parts) p->vessel = nullptr;
    parts.clear();
    if (!startPart || !rb2d) return;
    // The loose rotation includes the part's own turn, which the body must not have. At 120
    // degrees with an orientation of 90 the body gets 30, and WorldRotationDeg adds the 90 back.
    rb2d->SetTransform(startPart->WorldPosition(),
                       startPart->WorldRotationDeg() - float(startPart->orientation.z));
    startPart->localPosition = {0, 0};
    startPart->vessel = vessel;
    parts.push_back(startPart);
    // The parts list is also the queue of a breadth-first walk. It grows inside the loop, so it is
    // read by index rather than by iterator.
    for (std::size_t front = 0; front < parts.size(); ++front) {
        Part* h = parts[front];
        for (const auto& joint : h->joints) {
            Part* q = joint->Other(h);
            // A vessel already set means the part was reached before or belongs to another craft,
            // which also ends the walk on closed rings of joints.
            if (!q || q->vessel || !q->active) continue;
            q->vessel = vessel;
            // Positions add up along the path: a part at (0, 2) with an anchor of (1, 1) puts its
            // neighbour at (1, 3).
            q->localPosition = h->localPosition + joint->RelativeAnchor(h);
            parts.push_back(q);
        }
    }
    rb2d->HoldMassUpdates(true);
    for (Part* p : parts) p->AttachColliders(*rb2d);
    SortModules(GetModules(), vessel);
    // Comes after the colliders, since each part's inertia uses the moments cached when they were
    // attached.
    UpdateCenterOfMass();
    rb2d->HoldMassUpdates(false);
}

void PartsManager::UpdatePartsGruping(bool disablePartToPartDamage, Vessel* vessel) {
    if (!vessel) return;
    // Without a living root there is nothing to walk from, so the whole vessel is taken apart.
    if (parts.empty() || !parts[0]->active) {
        vessel->DisasembleVessel();
        return;
    }
    // Taken before the regroup changes the body's pose and mass, so that split-off pieces start
    // from the motion of the craft as it was.
    const Vessel::Motion motion = rb2d ? Vessel::Motion::Of(*rb2d) : Vessel::Motion{};
    ResetsParts();
    // A copy is needed because GetConnectedParts clears the list before refilling it.
    const std::vector<Part*> before = parts;
    GetConnectedParts(before[0], vessel);
    std::vector<Part*> loose;
    for (Part* p : before)
        if (!p->vessel && p->active) loose.push_back(p);
    std::vector<Vessel*> pieces;
    if (vessel->fleet && !loose.empty())
        pieces = vessel->fleet->CreateVesselsFromParts(loose, motion, vessel->throttle,
                                                       vessel->vesselAchievements);
    if (vessel->fleet) vessel->fleet->AfterRegroup(vessel, pieces);
    if (disablePartToPartDamage) {
        DisablePartToPartDamage(0.1f);
        for (Vessel* piece : pieces) piece->partsManager.DisablePartToPartDamage(0.1f);
    }
}

void PartsManager::ResetsParts() {
    // Effects of RCS thrusters go back to rest; the thrusters themselves come with propulsion.
    DestroyGroups();
    for (Part* p : parts) {
        if (!p->active) continue;
        // The placement must be stored while the vessel is still set; once it is null, these calls
        // only return the old loose values.
        p->looseWorldPosition = p->WorldPosition();
        p->looseWorldRotationDeg = p->WorldRotationDeg();
        p->vessel = nullptr;
    }
}

std::vector<Module*> PartsManager::GetModules() const {
    std::vector<Module*> all;
    for (Part* p : parts)
        for (const auto& m : p->modules) all.push_back(m.get());
    return all;
}

void PartsManager::SortModules(const std::vector<Module*>& modules, Vessel* vessel) {
    log::Debug(owner_ ? owner_->name : std::string(), "  sorted modules");
    controlModules.clear();
    torqueModules.clear();
    engineModules.clear();
    fairingModules.clear();
    flowModules.clear();
    rcsModules.clear();
    // Old groups go first, because a tank that still has a group is skipped when new ones are
    // made.
    DestroyGroups();
    std::vector<ResourceModule*> tanks;
    for (Module* m : modules) {
        if (!m->IsSorted()) continue;
        // The casts are unchecked, so a module's sort kind must match its actual class.
        switch (m->GetSortKind()) {
            case Module::SortKind::Resource:
                tanks.push_back(static_cast<ResourceModule*>(m));
                break;
            case Module::SortKind::Flow:
                flowModules.push_back(static_cast<FlowModule*>(m));
                break;
            case Module::SortKind::Torque:
                torqueModules.push_back(static_cast<TorqueModule*>(m));
                break;
            case Module::SortKind::Engine:
                engineModules.push_back(static_cast<EngineModule*>(m));
                break;
            case Module::SortKind::Control:
                controlModules.push_back(static_cast<ControlModule*>(m));
                break;
            case Module::SortKind::Rcs:
                rcsModules.push_back(static_cast<RcsModule*>(m));
                break;
            case Module::SortKind::Fairing:
                fairingModules.push_back(static_cast<FairingModule*>(m));
                break;
            case Module::SortKind::None:
                break;
        }
    }
    UpdateTorque();
    if (vessel) vessel->controlAuthority = !controlModules.empty();
    // Flow modules look for their source only after the groups are built, and the fuel list is
    // filled from those same groups.
    SortResourceGrups(tanks);
    for (FlowModule* f : flowModules) f->GetSource();
    for (const auto& g : resourceGrups)
        if (g->resourceType == Resource::Type::Fuel) rcsFuel.push_back(g.get());
}

void PartsManager::SortResourceGrups(const std::vector<ResourceModule*>& tanks) {
    for (std::size_t i = 0; i < tanks.size(); ++i) {
        if (tanks[i]->resourceGroup) continue;
        auto group = std::make_unique<ResourceGroup>();
        group->Initialize(tanks, i, tanks[i]->resourceType);
        // A group that ends up with no tanks is dropped at the end of the pass.
        if (!group->resourceModules.empty()) resourceGrups.push_back(std::move(group));
    }
}

void PartsManager::UpdateCenterOfMass() {
    double m = 0, sx = 0, sy = 0;
    for (const Part* p : parts) {
        const Vec2 c = p->LocalCenterOfMass();
        m += p->mass;
        // Weighted by mass: 1 tonne at y = 0 and 3 tonnes at y = 4 give 12 / 4 = 3. The sums are
        // doubles to limit rounding over many parts.
        sx += double(p->mass) * c.x;
        sy += double(p->mass) * c.y;
    }
    if (!std::isfinite(m) || !std::isfinite(sx) || !std::isfinite(sy)) {
        std::string names;
        for (const Part* p : parts) names += " " + p->Name();
        log::Warning(owner_ ? owner_->name : std::string(),
                     ": mass is not a number; parts:", names);
    }
    // Also true for a NaN mass. The body then keeps the mass data it had.
    if (!rb2d || !(m > 0)) return;
    const Vec2 center{float(sx / m), float(sy / m)};
    // Each part's own inertia plus its mass at its distance from the vessel's centre, so that
    // splitting and joining craft keeps their angular momentum.
    double inertia = 0;
    // A part with an own inertia of 1 and a mass of 2, 3 metres from the centre, adds 1 + 2 * 9 =
    // 19.
    for (const Part* p : parts)
        inertia += p->OwnInertia() + p->mass * (p->LocalCenterOfMass() - center).SqrLength();
    rb2d->SetMassData(float(m), center);
    if (inertia > 0 && std::isfinite(inertia)) rb2d->SetInertia(float(inertia));
}

void PartsManager::UpdateTorque() {
    torque = 0;
    // Modules without a torque holder add nothing.
    for (Module* m : torqueModules)
        if (const FloatValueHolder* h = m->TorqueHolder()) torque += h->FloatValue();
}

// Moves the body's origin onto its centre of mass without moving the craft in the world. With the
// centre at (0, 3), a part at (0, 5) goes to (0, 2) while the body moves to the old world centre.
void PartsManager::ReCenter() {
    if (!rb2d || parts.empty()) return;
    // All three values are read first, because the steps below change the body they come from.
    const Vec2 c = rb2d->LocalCenter();
    const Vec2 worldCenter = rb2d->WorldCenter();
    const Vec2 velocity = rb2d->LinearVelocity();
    rb2d->HoldMassUpdates(true);
    for (Part* p : parts) p->localPosition -= c;
    rb2d->SetTransform(worldCenter, rb2d->AngleDeg());
    // The changed positions make each part rebuild its fixtures, unless the shift was zero.
    for (Part* p : parts) p->AttachColliders(*rb2d);
    UpdateCenterOfMass();
    rb2d->HoldMassUpdates(false);
    rb2d->SetLinearVelocity(velocity);
}

// Prefers the first part with a control module, then the root; null only when there are no parts.
Part* PartsManager::GetCenterPart() const {
    for (Part* p : parts)
        for (const auto& m : p->modules)
            if (m->GetSortKind() == Module::SortKind::Control) return p;
    return parts.empty() ? nullptr : parts[0];
}

void PartsManager::DisablePartToPartDamage(float disableTime) {
    partToPartDamage = false;
    // Without a fleet there is no clock and time counts as 0. At time 12 a delay of 0.1 gives
    // 12.1.
    const double now = owner_ && owner_->fleet ? owner_->fleet->Time() : 0;
    enableDamageAt = now + disableTime;
}

void PartsManager::EnablePartToPartDamage() {
    partToPartDamage = true;
    enableDamageAt = -1;
}

bool PartsManager::TakeFromAllFuelGrups(double removeAmount) {
    if (owner_ && owner_->fleet && owner_->fleet->InfiniteFuel()) return true;
    // Groups are counted before anything is taken, so one that runs dry in the loop does not
    // change the share of the others. Removing 6 from three non-empty groups asks 2 of each.
    std::size_t k = 0;
    for (const auto& g : resourceGrups)
        if (!g->empty) ++k;
    if (k == 0) return false;
    for (const auto& g : resourceGrups)
        if (!g->empty) g->TakeResource(removeAmount / double(k));
    // Says only that some group was not empty, not that the full amount was there.
    return true;
}

}  // namespace apo::parts
