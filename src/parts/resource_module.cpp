/*
 * Lets tanks be picked for fuel transfer and moves resources between flow modules and tank groups.
 * A flow module finds its groups in GetSource, which files them by whether they hold resource or
 * have room, and UpdateState turns those lists into a state, the enabled flag and a call to the
 * listeners. FixedStep then splits the flow over the usable groups and drops those that run dry or
 * fill up. The groups put themselves back in the lists when they recover, so both sides must stay
 * registered with each other.
 */
#include "parts/resource_module.h"

#include <algorithm>
#include <cctype>

#include "parts/fleet.h"
#include "parts/flight_util.h"
#include "parts/joint.h"
#include "parts/resource_group.h"
#include "parts/template_reader.h"
#include "parts/vessel.h"

namespace apo::parts {
namespace {

std::string Lower(std::string s) {
    // Display names are Chinese; only ASCII letters have a lower case here.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ReadType(const json::Json& record, Resource::Type& type, std::string& error) {
    const std::string name = json::GetString(record, "resourceType", "Fuel");
    auto parsed = Resource::Parse(name);
    if (!parsed) {
        error = "unknown resource type '" + name + "'";
        return false;
    }
    type = *parsed;
    return true;
}

// Null when the module has no part, the part no vessel, or the vessel no fleet; callers check for
// it.
Fleet* FleetOf(const Module& m) {
    return m.part && m.part->vessel ? m.part->vessel->fleet : nullptr;
}

}  // namespace

std::vector<std::string> ResourceModule::DescriptionVariables() const {
    if (!showParametersDescription) return {};
    return {Resource::GetResourceName(resourceType, TextsOf(part)) + ": " +
            DescriptionNumber(resourceSpace) + Resource::GetResourceUnit(resourceType)};
}

void ResourceModule::OnPartUsed() {
    Fleet* fleet = FleetOf(*this);
    if (resourceType != Resource::Type::Fuel || !fleet || part->vessel != fleet->MainVessel())
        return;
    FuelTransfer& t = fleet->fuelTransfer;
    // Tanks are compared by group, so a tap on another tank of the same pool counts as a tap on
    // the chosen one.
    const bool inFrom = t.fromTank && t.fromTank->resourceGroup == resourceGroup;
    const bool inTo = t.toTank && t.toTank->resourceGroup == resourceGroup;
    // The first tap picks the source and the second the target. Tapping the source's group again
    // cancels, and once both ends are set a further tap on a fuel tank cancels too.
    if ((t.fromTank && inFrom) || (t.toTank && (t.fromTank || inTo))) {
        CancelFuelTranfer();
    } else if (!t.fromTank) {
        if (!resourceGroup || resourceGroup->empty) {
            fleet->ShowMessage(fleet->Texts().Get("transfer.noFuel"));
        } else {
            t.fromTank = this;
            t.toTank = nullptr;
            t.announced = false;
            fleet->ShowMessage(fleet->Texts().Get("transfer.selected"));
        }
    } else if (resourceGroup && resourceGroup->full) {
        fleet->ShowMessage(fleet->Texts().Get("transfer.full"));
    } else {
        t.toTank = this;
        t.announced = false;
    }
}

void ResourceModule::CancelFuelTranfer() {
    Fleet* fleet = FleetOf(*this);
    if (!fleet) return;
    fleet->fuelTransfer = {};
    fleet->ShowMessage(fleet->Texts().Get("transfer.cancelled"));
}

bool ResourceModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                  std::string& error) {
    if (!ReadType(record, resourceType, error)) return false;
    resourceSpace = json::GetFloat(record, "resourceSpace", 0);
    // Written as a negated comparison so that NaN is refused along with negative numbers.
    if (!(resourceSpace >= 0) || !std::isfinite(resourceSpace)) {
        error = "resourceSpace must be a number of at least 0";
        return false;
    }
    resourceAmount = FloatValueHolder(resourceSpace);  // full unless the template says otherwise
    if (!reader.ReadHolder(record, "resourceAmount", resourceAmount, error)) return false;
    showParametersDescription = json::GetBool(record, "showParametersDescription", true);
    return true;
}

std::vector<std::string> FlowModule::DescriptionVariables() const {
    if (!showParametersDescription) return {};
    const texts::MessageTable& t = TextsOf(part);
    return {t.Format(
        flowType == FlowType::Positive ? "part.flowProduces" : "part.flowConsumes",
        {Resource::GetResourceName(resourceType, t), DescriptionNumber(maxFlow.FloatValue()),
         Resource::GetResourceUnit(resourceType)})};
}

// The callbacks hold this module's address, so they must not outlive it. They ignore the number
// passed and read the module's fields instead. An unknown name gives an empty callback, which
// callers can test.
FloatCallback FlowModule::FloatMethod(std::string_view name) {
    if (name == "FlowPerSecond") return [this](float) { UpdateState(); };
    if (name == "OnFlowChange")
        return [this](float) {
            GetSource();
            UpdateState();
        };
    return {};
}

void FlowModule::GetSource() {
    // The module first signs off from its old groups, otherwise a repeated call would leave it
    // registered twice. This reads through the group pointers, which is why a group being
    // destroyed has to call ForgetGroup.
    for (ResourceGroup* g : sources) {
        auto& list = g->flowModules;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    sources.clear();
    withResource.clear();
    withSpace.clear();
    Vessel* vessel = part ? part->vessel : nullptr;
    // A global module, or a resource pooled over the whole vessel, draws on all groups of its
    // type. Otherwise only tanks directly joined to this part by a joint that lets resources
    // through count.
    if (vessel && (global || Resource::GrupsGlobally(resourceType))) {
        for (const auto& g : vessel->partsManager.resourceGrups)
            if (g->resourceType == resourceType) AddSource(g.get());
    } else if (part) {
        for (const auto& joint : part->joints) {
            if (!joint->resourceFlow) continue;
            Part* other = joint->Other(part);
            ResourceModule* tank = other ? other->GetResourceModule() : nullptr;
            if (tank && tank->resourceType == resourceType && tank->resourceGroup)
                AddSource(tank->resourceGroup);
        }
    }
    UpdateState();
}

void FlowModule::AddSource(ResourceGroup* group) {
    sources.push_back(group);
    // A half-full group goes in both lists, a group at 0 in withSpace alone, and one at 1 in
    // withResource alone.
    if (group->resourcePercent > 0) withResource.push_back(group);
    if (group->resourcePercent < 1) withSpace.push_back(group);
    group->flowModules.push_back(this);
}

void FlowModule::ForgetGroup(ResourceGroup* group) {
    for (auto* list : {&sources, &withResource, &withSpace})
        list->erase(std::remove(list->begin(), list->end(), group), list->end());
}

void FlowModule::UpdateState() {
    if (sources.empty()) {
        state = State::NoSource;
        // A producer is judged by the groups with room and a consumer by the groups with something
        // left. One usable group is enough to count as flowing.
        enabled = false;
    } else if (!(flowType == FlowType::Positive ? withSpace : withResource).empty()) {
        state = State::Flowing;
        // Flowing with a rate of 0 keeps the state but leaves the module disabled.
        enabled = flowPerSecond.FloatValue() > 0;
    } else {
        state = flowType == FlowType::Positive ? State::NoSpace : State::NoResource;
        enabled = false;
    }
    // Runs after state and enabled are both set, so listeners see the finished result, and it runs
    // even when the state did not change.
    for (std::size_t i = 0; i < onStateChange.size(); ++i) onStateChange[i]();
}

void FlowModule::FlowNegative(float dt) {
    if (withResource.empty()) return;
    // The share is fixed before the loop: 4 per second over a 0.02 step and two groups is 0.04
    // each. What a nearly empty group cannot give is not asked of the others in this step.
    const double share = double(flowPerSecond.FloatValue()) * dt / double(withResource.size());
    for (std::size_t i = 0; i < withResource.size();) {
        ResourceGroup* g = withResource[i];
        g->TakeResource(share);
        if (g->empty) {
            // The next group slides into this slot, so the index stays put. The state is updated
            // at once, so listeners hear in this same step when the last group runs dry.
            withResource.erase(withResource.begin() + std::ptrdiff_t(i));
            UpdateState();
        } else {
            ++i;
        }
    }
}

void FlowModule::FlowPositive(float dt) {
    if (withSpace.empty()) return;
    // Split like the consumer's flow, but over the groups with room. What does not fit in a group
    // is lost rather than passed to another.
    const double share = double(flowPerSecond.FloatValue()) * dt / double(withSpace.size());
    for (std::size_t i = 0; i < withSpace.size();) {
        ResourceGroup* g = withSpace[i];
        g->AddResource(share);
        if (g->full) {
            withSpace.erase(withSpace.begin() + std::ptrdiff_t(i));
            UpdateState();
        } else {
            ++i;
        }
    }
}

void FlowModule::FixedStep(float dt) {
    if (flowType == FlowType::Positive) {
        FlowPositive(dt);
    } else {
        Fleet* fleet = FleetOf(*this);
        // Infinite fuel stops consumers from draining tanks; producers still fill them.
        if (!(fleet && fleet->InfiniteFuel())) FlowNegative(dt);
    }
}

bool FlowModule::ConfirmSources(const std::vector<FlowModule*>& modules, bool showMsg) {
    bool ok = true;
    for (FlowModule* m : modules) {
        if (!m) continue;
        Fleet* fleet = FleetOf(*m);
        const texts::MessageTable& t = fleet ? fleet->Texts() : texts::MessageTable::Default();
        const std::string name = Lower(Resource::GetResourceName(m->resourceType, t));
        if (m->state == State::NoSource) {
            if (showMsg && fleet) fleet->ShowMessage(t.Format("resource.noSource", {name}));
            // A module with no source at all ends the check, while an empty source lets the loop
            // go on, so several empty resources can each be reported. A null entry is skipped, and
            // a lack of space does not fail the check.
            return false;
        }
        if (m->state == State::NoResource) {
            if (showMsg && fleet) fleet->ShowMessage(t.Format("resource.none", {name}));
            ok = false;
        }
    }
    return ok;
}

bool FlowModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                              std::string& error) {
    if (!ReadType(record, resourceType, error)) return false;
    const std::string type = json::GetString(record, "flowType", "Negative");
    if (type != "Negative" && type != "Positive") {
        error = "flowType '" + type + "' is neither Negative nor Positive";
        return false;
    }
    flowType = type == "Positive" ? FlowType::Positive : FlowType::Negative;
    global = json::GetBool(record, "global", false);
    showParametersDescription = json::GetBool(record, "showParametersDescription", true);
    // The chain stops at the first part that fails, leaving that error for the caller.
    return reader.ReadHolder(record, "flowPerSecond", flowPerSecond, error) &&
           reader.ReadHolder(record, "maxFlow", maxFlow, error) &&
           reader.ReadEvent(record, "onStateChange", onStateChange, error);
}

}  // namespace apo::parts
