#pragma once
// An RCS block: small thrusters that fire to turn the craft with the turn input and to push
// it along the RCS stick's direction, paid for in fuel from all the vessel's tanks.

#include "parts/build_bridge.h"
#include "parts/module.h"

namespace apo::physics {
class Body;
}

namespace apo::parts {

class MoveModule;
class Vessel;

class RcsModule : public Module {
  public:
    MoveModule* effect = nullptr;  // plume animation: target 0 off, 0.9 firing
    float torqueAngle = 0;         // degrees
    float directionAngle = 0;      // degrees
    float thrust = 0;
    float resourceConsuption = 0;  // fuel per second while firing
    // The thruster pushes along this part-frame direction: the local -x of its thrust node.
    Vec2 thrustNormal{-1, 0};
    bool showParametersDescription = true;
    // Whether the thruster fired in the last step (the effect follows this).
    bool firing = false;

    std::string_view ClassName() const override { return "RcsModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Rcs; }
    std::vector<std::string> DescriptionVariables() const override;
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
    void OnPartUsed() override;

    void UseRcs(physics::Body& body, Vessel& vessel, float horizontalAxis, float rcsInputDirection,
                bool directionInput, double& fuelUsed, float turnInput, float dt);
    bool TorqueThrust(Vec2 n, Vec2 posToCenterOfMass, const physics::Body& body,
                      float horizontalAxis, float turnInput) const;
    bool DirectionThrust(Vec2 n, float rcsInputDirection) const;
    void SetEffect(float target);

  private:
    bool NormalFromNode(const std::vector<int>& path, std::string& error);
};

// Switches the vessel's RCS on or off, with the messages when showMsg.
void ToggleRCS(Vessel& vessel, bool showMsg);

// Every thruster plume of the vessel to rest.
void StopRcsEffects(Vessel& vessel);

}  // namespace apo::parts
