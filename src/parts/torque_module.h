#pragma once
// A reaction wheel: adds its torque to the vessel's total, which turns the craft on the
// player's input and holds it still otherwise.

#include "parts/module.h"

namespace apo::parts {

class TorqueModule : public Module {
  public:
    FloatValueHolder torque;
    bool showParametersDescription = true;

    std::string_view ClassName() const override { return "TorqueModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Torque; }
    const FloatValueHolder* TorqueHolder() const override { return &torque; }
    SaveVariables GetSaveVariables() override { return {SaveVariable::Of(torque)}; }
    std::vector<std::string> DescriptionVariables() const override;
    std::vector<std::string_view> FloatMethodNames() const override { return {"Torque"}; }
    FloatCallback FloatMethod(std::string_view name) override;
    std::vector<std::pair<std::string_view, FloatValueHolder*>> FloatFields() override {
        return {{"torque", &torque}};
    }
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;

    // The torque changed: the vessel sums its wheels again.
    void Torque(float ignored);
};

}  // namespace apo::parts
