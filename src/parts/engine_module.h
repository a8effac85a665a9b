#pragma once
// A rocket engine: pushes its vessel's body along the part's axis with the throttle's share of
// its full thrust (kN). Propellant use is not computed here: the engine's throttle is a shared
// value that the part's fuel flow follows through the template's value links.

#include <cstdint>
#include <vector>

#include "parts/flame_randomizer.h"
#include "parts/module.h"
#include "parts/vessel.h"

namespace apo::physics {
class Body;
}

namespace apo::parts {

class FlowModule;
class MoveModule;

class EngineModule : public Module {
  public:
    // Where the exhaust meets the ground: shown, its distance (m) and its alpha.
    struct Splash {
        bool shown = false;
        float distance = 0;
        float alpha = 0;
    };

    BoolValueHolder engineOn;
    float thrust = 0;
    std::vector<FlowModule*> resourceSources;
    FloatValueHolder consumption;
    MoveModule* nozzleMove = nullptr;
    FloatValueHolder throttle;
    float flameLenght = 0;
    // The flame's flicker, drawn by the flight scene.
    FlameRandomizer flameRandomizer;
    // What the exhaust splashes on: the ground unless the template says otherwise.
    std::uint16_t particleCollisionMask = 0x4000;
    std::vector<int> interstagePath;
    bool hasDeflectedParticles = false;
    bool showParametersDescription = true;

    // What the engine's sound would do; the scene's audio follows these.
    bool soundPlaying = false;
    float soundVolume = 0;
    Splash splash;

    std::string_view ClassName() const override { return "EngineModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Engine; }
    SaveVariables GetSaveVariables() override { return {SaveVariable::Of(engineOn)}; }
    std::vector<std::string> DescriptionVariables() const override;
    std::vector<std::pair<std::string_view, FloatValueHolder*>> FloatFields() override {
        return {{"consumption", &consumption}, {"throttle", &throttle}};
    }
    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
    void Start() override;

    void OnPartUsed() override;
    void ToggleEngine(bool showMsg);
    bool IsCovered() const;
    // Whether the engine burns with this throttle: on, lever on and above 0, not warping.
    bool Runs(const Vessel::Throttle& t) const;
    void UpdateEngineThrottle(const Vessel::Throttle& t);
    void OnSourceStateChange();
    void ApplyThrust(float& totalThrust, physics::Body& body, float xAxis,
                     const Vessel::Throttle& t, bool mainVessel);
};

}  // namespace apo::parts
