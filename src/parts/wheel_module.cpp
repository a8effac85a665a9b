/*
 * Turns the player's turn input into wheel spin, and the wheel's skid over the ground into a force
 * on the craft. Drive sets the power demand and speeds up or brakes the spin; Grip reads that spin
 * for a contact and changes it again, so both work on the same wheel.angularVelocity. ReadTemplate
 * has to succeed first, because Drive divides by the wheel's power.
 */
#include "parts/wheel_module.h"

#include <algorithm>
#include <cmath>

#include "parts/flight_util.h"
#include "parts/part.h"
#include "parts/resource_module.h"
#include "parts/template_reader.h"
#include "parts/vessel.h"

namespace apo::parts {
namespace {

constexpr float kDegToRad = 0.017453292f;
// Braking: the share of full power a wheel spends stopping its spin, on and off.
constexpr float kBrakeOn = 0.25f;
constexpr float kBrakeOff = 0.05f;

float Positive(const json::Json& r, const char* key, std::string& error) {
    const float v = json::GetFloat(r, key, 0);
    // Written as !(v > 0) so that NaN fails too; a missing key reads as 0 and is refused the same
    // way.
    if (!(v > 0) || !std::isfinite(v)) error = std::string("wheel.") + key + " must be above 0";
    return v;
}

}  // namespace

FloatCallback WheelModule::FloatMethod(std::string_view name) {
    if (name == "OnSourceStateChange") return [this](float) { OnSourceStateChange(); };
    return {};
}

bool WheelModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                               std::string& error) {
    on.boolValue = json::GetBool(record, "on", false);
    if (!reader.ReadHolder(record, "throttle", throttle, error)) return false;
    if (!reader.ComponentListAs<FlowModule>(record, "resourceSources", "FlowModule",
                                            resourceSources, error))
        return false;
    auto w = record.find("wheel");
    if (w == record.end() || !w->is_object()) {
        error = "wheel must describe the wheel";
        return false;
    }
    wheel.power = Positive(*w, "power", error);
    wheel.traction = Positive(*w, "traction", error);
    wheel.maxAngularVelocity = Positive(*w, "maxAngularVelocity", error);
    wheel.wheelSize = Positive(*w, "wheelSize", error);
    // The four values share one error text, so the last bad one is reported. The text must be
    // empty on entry, or the read fails here.
    if (!error.empty()) return false;
    // The tyre's grip is this module's work: the solver's own friction would hold it still.
    if (part)
        for (Part::Collider& c : part->colliders) c.shape.friction = 0;
    if (auto n = w->find("node"); n != w->end() && n->is_array())
        for (const auto& i : *n)
            if (i.is_number_integer()) wheel.node.push_back(i.get<int>());
    return true;
}

// The first source that is not flowing ends the call with its message and leaves the switch as it
// was. Null entries are passed over.
void WheelModule::OnPartUsed() {
    for (const FlowModule* source : resourceSources) {
        if (!source || source->state == FlowModule::State::Flowing) continue;
        const texts::MessageTable& t = TextsOf(part);
        const std::string name = LowerResourceName(source->resourceType, t);
        ShowMessage(part,
                    t.Format(source->state == FlowModule::State::NoSource ? "resource.noSource"
                                                                          : "wheel.outOf",
                             {name}));
        return;
    }
    on.boolValue = !on.boolValue;
    ShowMessage(part, TextsOf(part).Get(on.boolValue ? "wheel.on" : "wheel.off"));
}

void WheelModule::OnSourceStateChange() {
    const bool main = part && IsMainVessel(part->vessel);
    // This can only switch the wheel off; returning power does not switch it on again.
    if (!FlowModule::ConfirmSources(resourceSources, main)) on.boolValue = false;
}

void WheelModule::Drive(float turnInput, float dt) {
    // The sign flips because a positive spin rolls left: full right, 1, gives c = -1. A non-finite
    // input counts as no input.
    float c = on.boolValue && std::isfinite(turnInput) ? -turnInput : 0.0f;
    // Squaring drops the sign, so half a turn either way asks for 0.25 of the power. It is worked
    // out before braking changes c, so braking asks for none.
    const float demand = c * c;
    if (throttle.FloatValue() != demand) throttle.SetFloatValue(demand);
    if (!(dt > 0)) return;
    if (c == 0) {
        // Not driven: the wheel brakes, gently when it is off.
        const float limit = on.boolValue ? kBrakeOn : kBrakeOff;
        // The drive that would stop the spin in exactly one step, held to the limit. With power
        // 200, dt 0.02 and the wheel on, a spin of 100 gives -25, cut to -0.25, and drops to 99; a
        // spin of 0.5 gives -0.125 and stops at 0.
        c = std::clamp(-wheel.angularVelocity / dt / wheel.power, -limit, limit);
    }
    if (c != 0)
        wheel.angularVelocity = std::clamp(wheel.angularVelocity + c * wheel.power * dt,
                                           -wheel.maxAngularVelocity, wheel.maxAngularVelocity);
    if (!std::isfinite(wheel.angularVelocity)) {
        wheel.angularVelocity = 0;
    } else if (wheel.angularVelocity != 0) {
        wheel.spinDeg = std::fmod(wheel.spinDeg + wheel.angularVelocity * dt, 360.0f);
    }
}

Vec2 WheelModule::Skid(Vec2 normal, Vec2 relativeVelocity, float angularVelocity) const {
    // The ground tangent: the normal turned by 270 degrees.
    const Vec2 t{normal.y, -normal.x};
    // With the normal (0, 1) the tangent is (1, 0). A 0.5 m wheel at -114.6 deg/s has a surface
    // speed of -1 m/s, so ground passing at (-1, 0) leaves no skid: the craft rolls right cleanly.
    return relativeVelocity - t * (angularVelocity * kDegToRad * wheel.wheelSize);
}

Vec2 WheelModule::Grip(Vec2 normal, Vec2 relativeVelocity, float vesselMass, float surfaceGravity,
                       float dt) {
    if (!(vesselMass > 0) || !(dt > 0)) return {};
    const Vec2 s = Skid(normal, relativeVelocity, wheel.angularVelocity);
    const float m = std::sqrt(s.x * s.x + s.y * s.y);
    if (!std::isfinite(m)) return {};
    // Light craft get a softer grip, so one step never overshoots the skid.
    const float q = wheel.traction / vesselMass * dt * 10;
    const float g = surfaceGravity * 0.1f;
    // With traction 1, dt 0.02 and gravity 9.8, a mass of 1 gives q = 0.2 and f = 0.98; a mass of
    // 0.1 gives q = 2 and halves f to 0.49.
    const float f = q > 1 ? g / q : g;
    // The grip turns the tyre towards rolling without skidding.
    const float delta = f * m * wheel.traction;
    const Vec2 faster = Skid(normal, relativeVelocity, wheel.angularVelocity + delta);
    const Vec2 slower = Skid(normal, relativeVelocity, wheel.angularVelocity - delta);
    // Both directions are tried and the one leaving less skid wins; a tie adds to the spin. The
    // speed cap is not applied here but in the next Drive step.
    wheel.angularVelocity += faster.SqrLength() > slower.SqrLength() ? -delta : delta;
    return s * (wheel.traction * f);
}

}  // namespace apo::parts
