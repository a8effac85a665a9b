#pragma once
// The behaviour that runs the Build scene: it owns the catalogue (as the flight's part
// database), the solar system, the build controller, the stage readout and the touch router,
// lays out the controls for the screen, and fills the frame's draw list.

#include <memory>

#include "design/part_catalogue.h"
#include "orbits/solar_system.h"
#include "parts/part_database.h"
#include "platform/engine/behaviour.h"
#include "scenes/build_scene/build.h"
#include "scenes/build_scene/stage_readout.h"
#include "ui/input_controller.h"

namespace apo::design {

class BuildSceneView : public engine::Behaviour {
  public:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    Build* GetBuild() const { return build_.get(); }
    game::InputController& Router() { return input_; }

    // The on-screen controls, laid out for a screen of this size.
    static std::vector<game::InputController::BoxCollider> Controls(Build& build);

  private:
    void OpenRequestedDesign();

    std::unique_ptr<parts::PartDatabase> database_;
    std::unique_ptr<orbits::SolarSystem> system_;
    std::unique_ptr<StageReadout> readout_;
    std::unique_ptr<Build> build_;
    game::InputController input_;
};

}  // namespace apo::design
