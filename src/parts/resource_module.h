/*
 * Declares the two ends of resource flow, which meet in ResourceGroup: tanks belong to a group and
 * share its fill ratio, while flow modules take from or add to groups. Both hold plain pointers to
 * groups that the vessel's parts manager owns, so the pointers must be cleared before the groups
 * are destroyed. Flow modules cache their groups, so GetSource has to run again after a regroup.
 */
#pragma once
// A tank, and a consumer or producer of a resource.

#include <functional>
#include <string>
#include <vector>

#include "parts/module.h"
#include "parts/resource.h"

namespace apo::parts {

class ResourceGroup;

class ResourceModule : public Module {
  public:
    Resource::Type resourceType = Resource::Type::Fuel;
    // This tank's share of its group. The group rewrites it from its own total on every draw or
    // fill, so a value set here directly is lost while the tank is grouped.
    FloatValueHolder resourceAmount;
    float resourceSpace = 0;
    // Not owned. Set when a group takes the tank in and null again once that group is destroyed.
    ResourceGroup* resourceGroup = nullptr;
    bool showParametersDescription = true;

    std::string_view ClassName() const override { return "ResourceModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Resource; }
    // Only the amount goes into a save; the type and space come from the template.
    SaveVariables GetSaveVariables() override { return {SaveVariable::Of(resourceAmount)}; }
    std::vector<std::string> DescriptionVariables() const override;
    std::vector<std::pair<std::string_view, FloatValueHolder*>> FloatFields() override {
        return {{"resourceAmount", &resourceAmount}};
    }
    // Tap-to-select for fuel transfer (fuel tanks on the main vessel only).
    void OnPartUsed() override;
    void CancelFuelTranfer();

    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
};

class FlowModule : public Module {
  public:
    enum class FlowType { Negative = 0, Positive = 1 };
    enum class State { NoSource = 0, NoResource = 1, NoSpace = 2, Flowing = 3, NoFlow = 4 };

    Resource::Type resourceType = Resource::Type::Fuel;
    FlowType flowType = FlowType::Negative;
    // The rate used in each step, while maxFlow supplies the number shown in the description.
    FloatValueHolder flowPerSecond;
    FloatValueHolder maxFlow;
    // Draws on every group of the type on the vessel, joined to this part or not.
    bool global = false;
    State state = State::NoSource;
    // All groups this module is registered with, not owned. The next two lists hold the ones that
    // can give and the ones that can take, and a partly filled group is in both.
    std::vector<ResourceGroup*> sources;
    std::vector<ResourceGroup*> withResource;
    std::vector<ResourceGroup*> withSpace;
    // Fired after every state update (engines and wheels listen).
    std::vector<std::function<void()>> onStateChange;
    bool showParametersDescription = true;

    std::string_view ClassName() const override { return "FlowModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Flow; }
    std::vector<std::string> DescriptionVariables() const override;
    // These names must match the ones FloatMethod answers to.
    std::vector<std::string_view> FloatMethodNames() const override {
        return {"FlowPerSecond", "OnFlowChange"};
    }
    FloatCallback FloatMethod(std::string_view name) override;
    std::vector<std::pair<std::string_view, FloatValueHolder*>> FloatFields() override {
        return {{"flowPerSecond", &flowPerSecond}, {"maxFlow", &maxFlow}};
    }

    void GetSource();
    void AddSource(ResourceGroup* group);
    void UpdateState();
    void VoidStart() { UpdateState(); }
    void FlowNegative(float dt);
    void FlowPositive(float dt);
    // Drops a group that is going away from every list.
    void ForgetGroup(ResourceGroup* group);
    void FixedStep(float dt) override;

    // True when every module can flow; messages say which resource is missing.
    static bool ConfirmSources(const std::vector<FlowModule*>& sources, bool showMsg);

    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
};

}  // namespace apo::parts
