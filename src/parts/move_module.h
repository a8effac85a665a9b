#pragma once
// The generic animator of a part: an animation time moves at constant speed towards a target
// time, and each element maps that time through curves onto a node, a colour, visibility, a
// sound's volume, or the part's centres of mass and drag. Both times are shared values, so
// other modules drive animations by writing numbers; both are saved.

#include <string>
#include <vector>

#include "parts/module.h"
#include "platform/engine/vector.h"
#include "platform/noise/color_gradient.h"
#include "platform/noise/curve.h"

namespace apo::parts {

// What an element moves: a node, sprite, interface image or sound of the part's visual, bound
// by whoever builds the visual (the element's path says which).
class AnimationTarget {
  public:
    virtual ~AnimationTarget() = default;
    virtual void SetLocalRotationZ(float /*degrees*/) {}
    virtual void SetLocalScale(engine::Vec3 /*scale*/) {}
    virtual void SetLocalPosition(engine::Vec3 /*position*/) {}
    virtual void SetColor(const noise::Rgba& /*color*/) {}
    virtual bool Active() const { return true; }
    virtual void SetActive(bool /*active*/) {}
    virtual void SetVolume(float /*volume*/) {}
};

class MoveModule : public Module {
  public:
    enum class Type {
        RotationZ = 0,
        Scale = 1,
        Position = 2,
        CenterOfMass = 3,
        CenterOfDrag = 4,
        SpriteColor = 5,
        ImageColor = 6,
        Active = 7,
        Inactive = 8,
        SoundVolume = 9,
    };

    struct MoveData {
        Type type = Type::RotationZ;
        float offset = 0;
        AnimationTarget* node = nullptr;
        AnimationTarget* sprite = nullptr;
        AnimationTarget* image = nullptr;
        AnimationTarget* sound = nullptr;
        std::vector<int> path;  // child indices from the part's visual root to the target
        noise::Curve X;
        noise::Curve Y;
        noise::ColorGradient gradient;
    };

    std::string pourpose;
    FloatValueHolder time;
    FloatValueHolder targetTime;
    float animationTime = 1;  // seconds per unit of animation time
    std::vector<MoveData> animationElements;

    std::string_view ClassName() const override { return "MoveModule"; }
    SaveVariables GetSaveVariables() override {
        return {SaveVariable::Of(time), SaveVariable::Of(targetTime)};
    }
    std::vector<std::string_view> FloatMethodNames() const override {
        return {"TargetTime", "SetTargetTime", "AddToTargetTime", "SetTime"};
    }
    FloatCallback FloatMethod(std::string_view name) override;
    std::vector<std::pair<std::string_view, FloatValueHolder*>> FloatFields() override {
        return {{"time", &time}, {"targetTime", &targetTime}};
    }

    void SetTargetTime(float newTargetTime);
    void AddToTargetTime(float change);
    // "add,min,max": target = clamp(target + add, min, max); any other text does nothing.
    void AddToTargetTimeClamped(const std::string& data);
    void SetTime(float newTime);
    void TargetTime(float ignored);
    void UpdateAnimation();

    void Start() override { UpdateAnimation(); }
    void FrameStep(float dt) override;

    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
};

}  // namespace apo::parts
