#pragma once
// A parachute: packed, half open, fully open, cut away. Its state is its canopy animation's
// target time (0, 1, 2, 3), and its drag follows the animation through dragCurve. It opens fully
// by itself low above the ground and lets go once the craft has stood still for half a second.
// Speeds are scene speeds (m/s), heights the main vessel's (m).

#include <optional>

#include "parts/build_bridge.h"
#include "parts/module.h"
#include "platform/noise/curve.h"

namespace apo::parts {

class MoveModule;

class ParachuteModule : public Module {
  public:
    enum class State { Packed = 0, SemiDeployed = 1, Deployed = 2, Relased = 3 };

    float maxDeployVelocity = 0;
    double minDeployHeight = 0;
    float drag = 0;
    noise::Curve dragCurve;
    Vec2 lastPos;  // world point the canopy trails towards
    float lastMovingTime = 0;
    MoveModule* moveModule = nullptr;
    // The canopy's world turn (degrees), for whoever draws it.
    float canopyRotationDeg = 0;

    std::string_view ClassName() const override { return "ParachuteModule"; }
    std::vector<std::string_view> FloatMethodNames() const override {
        return {"UpdateDeploymentPercent"};
    }
    FloatCallback FloatMethod(std::string_view name) override;
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;

    State GetState() const;
    void OnPartUsed() override;
    void DeployParachute(float targetTime, bool alignWithVelocity);
    void CalculateParachuteRotation();
    void RelaseParachute();
    void UpdateDeploymentPercent(float ignored);
    // The point drag surface the open canopy adds (m^2).
    float CanopyDrag() const;
    // Once per frame after all other per-frame work, with the height of the chute's own craft
    // above the ground when the flight knows it (else the main vessel's is used).
    void LateFrame(double sceneTime, std::optional<double> ownTerrainHeight = std::nullopt);
};

}  // namespace apo::parts
