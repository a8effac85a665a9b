// The flight controller's framing of the craft between the on-screen controls, and what it says
// when a stage is let go while its engines still burn.

#include <algorithm>

#include "game/language.h"
#include "parts/engine_module.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_camera.h"

namespace apo::game {

flight::FreeView Controller::FreeViewFor(Vec2 screen) {
    const parts::Vessel* main = State().mainVessel;
    const std::size_t count = main ? main->partsManager.parts.size() : 0;
    if (main != reachVessel_ || count != reachParts_) {
        reach_ = main ? flight::ReachOf(*main) : flight::CraftReach{};
        reachVessel_ = main;
        reachParts_ = count;
    }
    // The column the craft takes at the current distance; at least a finger wide, so that a
    // thin craft keeps clear of controls just beside it too.
    const float perPixel = flight::MetresPerPixel(cameraDistanceGame, screen, view.fieldOfView);
    const float craftHalfWidth =
        perPixel > 0 ? reach_.HalfExtentTurned(CraftAngleOnScreen()).x / perPixel : 0.0f;
    const float halfWidth = std::max(craftHalfWidth, std::min(screen.x, screen.y) * 0.06f);
    return flight::FreeViewBand(controlRects, screen, halfWidth + controlMargin, controlMargin);
}

float Controller::CraftAngleOnScreen() const {
    const parts::Vessel* main = State().mainVessel;
    const physics::Body* body = main ? main->Body() : nullptr;
    return body ? body->AngleDeg() - cameraRoll : 0.0f;
}

std::vector<const parts::Part*> Controller::MainBurningEngines() const {
    std::vector<const parts::Part*> burning;
    const parts::Vessel* main = State().mainVessel;
    if (!main) return burning;
    // An engine whose fuel ran out has switched itself off: "on" with the lever open burns.
    for (const parts::EngineModule* engine : main->partsManager.engineModules)
        if (engine->part && engine->Runs(main->throttle)) burning.push_back(engine->part);
    return burning;
}

void Controller::ReportBurningSeparation(const std::vector<const parts::Part*>& burningBefore) {
    const parts::Vessel* main = State().mainVessel;
    if (!main || burningBefore.empty()) return;
    // Only compared, never followed: a part that is gone simply is no longer the main vessel's.
    const auto& now = main->partsManager.parts;
    const bool letGo = std::any_of(burningBefore.begin(), burningBefore.end(), [&](auto* part) {
        return std::find(now.begin(), now.end(), part) == now.end();
    });
    if (letGo) ShowMsg(std::string(game::Texts().Get("stage.separatedBurning")));
}

}  // namespace apo::game
