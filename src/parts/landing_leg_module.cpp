/*
 * Turns a use of the part into a new target time for the leg's MoveModule, which then plays the
 * movement itself. ReadTemplate supplies both target times and the linked module; a leg whose
 * template names no moveModule ignores use.
 */
#include "parts/landing_leg_module.h"

#include <cmath>

#include "parts/flight_util.h"
#include "parts/move_module.h"
#include "parts/template_reader.h"

namespace apo::parts {

bool LandingLegModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                    std::string& error) {
    closed = json::GetFloat(record, "closed", 0);
    open = json::GetFloat(record, "open", 1);
    onTimeWarpWarningOpen = json::GetString(record, "onTimeWarpWarningOpen", "");
    onTimeWarpWarningClose = json::GetString(record, "onTimeWarpWarningClose", "");
    if (!std::isfinite(closed) || !std::isfinite(open)) {
        error = "closed and open must be numbers";
        return false;
    }
    if (auto it = record.find("moveModule"); it != record.end()) {
        moveModule = reader.ComponentAs<MoveModule>(*it, "moveModule", "MoveModule", error);
        if (!moveModule) return false;
    }
    return true;
}

void LandingLegModule::OnPartUsed() {
    if (!moveModule) return;
    // Tests the target, not the current time, so a leg used halfway through opening turns back.
    // Any target not exactly equal to closed counts as open: with closed 0, a target of 0.5 goes
    // to 0.
    const bool isClosed = moveModule->targetTime.FloatValue() == closed;
    if (TimeWarping(part)) {
        ShowMessage(part, isClosed ? onTimeWarpWarningOpen : onTimeWarpWarningClose);
        return;
    }
    moveModule->SetTargetTime(isClosed ? open : closed);
}

}  // namespace apo::parts
