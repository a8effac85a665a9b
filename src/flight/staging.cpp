#include "flight/staging.h"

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
    Part* next = nullptr;
    float lowest = 0;
    for (Part* p : main->partsManager.parts) {
        const SeparatorModule* s = p->GetModule<SeparatorModule>();
        if (!s || s->separated.boolValue) continue;
        const float y = p->LocalCenterOfMass().y;
        if (!next || y < lowest) {
            next = p;
            lowest = y;
        }
    }
    if (!next) return false;
    next->UsePart();
    world_.SyncFlights();
    IgniteEngines();
    return true;
}

}  // namespace apo::parts
