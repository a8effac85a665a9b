// What the flight controller says when a stage is let go while its engines still burn.

#include <algorithm>

#include "game/language.h"
#include "parts/engine_module.h"
#include "parts/vessel.h"
#include "scenes/flight_scene/controller.h"

namespace apo::game {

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
