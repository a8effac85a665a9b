#pragma once
// Staging: a separator fires once when used. What it does is authored in its template as a list
// of actions (onSeparate): cut the joints on one surface and push both sides apart, push only
// its own vessel, or, as a side separator, give way to two halves that carry its joints off.
//
// Template record: "separationForce": [x, y] (kN, part frame), "leftHalfTemplate" and
// "rightHalfTemplate" (part names), "onSeparate": [{"component": module index or "Part",
// "method": name, "argument": number}]; a separator's methods are SeparateSurface (argument:
// the surface id), ApplyForce and SideSeparator; other components take one-float methods.

#include <string>
#include <vector>

#include "parts/build_bridge.h"
#include "parts/module.h"

namespace apo::parts {

class SeparatorModule : public Module {
  public:
    struct Action {
        Component* component = nullptr;
        std::string method;
        float argument = 0;
    };

    BoolValueHolder separated;
    Vec2 separationForce;
    std::string leftHalfTemplate;
    std::string rightHalfTemplate;
    bool showParametersDescription = true;
    std::vector<Action> onSeparate;

    std::string_view ClassName() const override { return "SeparatorModule"; }
    SaveVariables GetSaveVariables() override { return {SaveVariable::Of(separated)}; }
    std::vector<std::string> DescriptionVariables() const override;
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;

    void OnPartUsed() override;
    void SetSeparated(bool value) { separated.boolValue = value; }
    void SeparateSurface(int surfaceId);
    void ApplyForce();
    void SideSeparator();

    // Moves the part's joints on surface s to the target part's surface t; anchors unchanged.
    static void TransferJoints(Part* part, int transferSurfaceId, Part* transferToPart,
                               int toSurfaceId);

    // The push in world coordinates for the part's current placement.
    Vec2 WorldForce() const;
};

}  // namespace apo::parts
