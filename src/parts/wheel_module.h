#pragma once
// A rover wheel: powered by its flow of electric charge, driven by the player's turn controls,
// braking by itself when not driven, and gripping the ground with a force that follows the skid
// between its spin and the ground under it. Spin in degrees per second (positive turns
// counter-clockwise, so a positive spin rolls the craft to the left), sizes in metres, forces kN.

#include <vector>

#include "parts/build_bridge.h"
#include "parts/module.h"

namespace apo::parts {

class FlowModule;

struct Wheel {
    float power = 0;               // spin acceleration at full drive, deg/s^2
    float traction = 0;            // grip per m/s of skid
    float maxAngularVelocity = 0;  // deg/s
    float wheelSize = 0;           // radius, m
    float angularVelocity = 0;     // deg/s, the current spin
    float spinDeg = 0;             // the tyre's turn so far, for drawing
    std::vector<int> node;         // the tyre in the part's picture
};

class WheelModule : public Module {
  public:
    Wheel wheel;
    BoolValueHolder on;
    std::vector<FlowModule*> resourceSources;
    // Power demand 0..1, shared with the flow.
    FloatValueHolder throttle;

    std::string_view ClassName() const override { return "WheelModule"; }
    SaveVariables GetSaveVariables() override { return {SaveVariable::Of(on)}; }
    std::vector<std::string_view> FloatMethodNames() const override {
        return {"OnSourceStateChange"};
    }
    FloatCallback FloatMethod(std::string_view name) override;
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;

    // Toggles the wheel when its power flows; says why not otherwise.
    void OnPartUsed() override;
    // The power failed: the wheel switches off.
    void OnSourceStateChange();

    // Once per frame: `turnInput` is the player's turn (-1 left .. 1 right) when this wheel's
    // craft is the controlled one with control authority, else 0.
    void Drive(float turnInput, float dt);
    // The skid of one ground contact: its relative velocity (ground minus wheel, m/s) less the
    // tyre's surface speed along the ground tangent of the normal (pointing into the wheel).
    Vec2 Skid(Vec2 normal, Vec2 relativeVelocity, float angularVelocity) const;
    // One physics step of one contact: the force on the wheel's craft (kN; the ground takes the
    // opposite) and the spin the grip gives back to the tyre.
    Vec2 Grip(Vec2 normal, Vec2 relativeVelocity, float vesselMass, float surfaceGravity, float dt);
};

}  // namespace apo::parts
