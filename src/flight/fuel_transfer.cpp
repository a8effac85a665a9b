/*
 * Moves fuel between the two chosen tanks' groups, one call per step or warp frame. The choice is
 * cleared when a tank leaves the main vessel or when nothing more can be moved.
 */
#include "flight/fuel_transfer.h"

#include <algorithm>
#include <cmath>

#include "parts/part.h"
#include "parts/resource_group.h"
#include "parts/resource_module.h"
#include "parts/vessel.h"

namespace apo::parts {

double TransferFuel(Fleet& fleet, double gameSeconds) {
    FuelTransfer& t = fleet.fuelTransfer;
    if (!t.fromTank || !t.toTank) return 0;
    Vessel* main = fleet.MainVessel();
    auto onMain = [main](const ResourceModule* tank) {
        return main && tank->part && tank->part->active && tank->part->vessel == main;
    };
    if (!onMain(t.fromTank) || !onMain(t.toTank)) {
        t = {};
        return 0;
    }
    ResourceGroup* from = t.fromTank->resourceGroup;
    ResourceGroup* to = t.toTank->resourceGroup;
    // Tanks that share one group (they were joined since they were chosen) have nothing to move.
    if (!from || !to || from == to || from->empty || to->full) {
        t = {};
        fleet.ShowMessage(fleet.Texts().Get("transfer.done"));
        return 0;
    }
    // Comes after the end checks, so a call with no time passing can still finish a transfer.
    if (!(gameSeconds > 0) || !std::isfinite(gameSeconds)) return 0;
    // The smallest limit wins: with 3 t in the source, 0.5 t of flow and 0.2 t of free space, 0.2
    // t moves. A negative result counts as 0.
    const double amount =
        std::max(0.0, std::min({from->resourceAmount, gameSeconds * kFuelTransferRate,
                                to->resourceSpace - to->resourceAmount}));
    from->TakeResource(amount);
    to->AddResource(amount);
    if (!t.announced) {
        t.announced = true;
        fleet.ShowMessage(fleet.Texts().Get("transfer.running"));
    }
    return amount;
}

}  // namespace apo::parts
