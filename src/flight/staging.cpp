#include "flight/staging.h"

#include <algorithm>
#include <vector>

#include "flight/flight_world.h"
#include "parts/engine_module.h"
#include "parts/part.h"
#include "parts/separator_module.h"
#include "parts/vessel.h"

namespace apo::parts {

void Staging::IgniteEngines() {
    Vessel* main = world_.State().mainVessel;
    if (!main) return;
    for (EngineModule* e : main->partsManager.engineModules)
        if (!e->engineOn.boolValue && !e->IsCovered()) e->ToggleEngine(false);
}

bool Staging::ActivateNextStage() {
    Vessel* main = world_.State().mainVessel;
    if (!main) return false;
    // Separators level with each other are one stage: boosters mounted in pairs must go
    // together, or the pair left on drives the core round with its off-centre thrust.
    constexpr float kSameStage = 0.05f;  // metres along the craft's axis
    std::vector<Part*> stage;
    float lowest = 0;
    for (Part* p : main->partsManager.parts) {
        const SeparatorModule* s = p->GetModule<SeparatorModule>();
        if (!s || s->separated.boolValue) continue;
        const float y = p->LocalCenterOfMass().y;
        if (stage.empty() || y < lowest - kSameStage) {
            stage.assign(1, p);
            lowest = y;
        } else if (y <= lowest + kSameStage) {
            stage.push_back(p);
        }
    }
    if (stage.empty()) return false;
    // Drop any collected above the final lowest level.
    stage.erase(
        std::remove_if(stage.begin(), stage.end(),
                       [&](Part* p) { return p->LocalCenterOfMass().y > lowest + kSameStage; }),
        stage.end());
    // Firing one may regroup the craft (and remove a side separator), never the others.
    for (Part* p : stage)
        if (p->active) p->UsePart();
    world_.SyncFlights();
    IgniteEngines();
    return true;
}

}  // namespace apo::parts
