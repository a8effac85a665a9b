/*
 * Picks one launch warning for a grid and supplies its wording. CheckLaunch returns at the first
 * question that fails, so a later fault shows only once the earlier ones are cured; WarningText
 * then maps the result to texts and a window size.
 */
#include "design/launch_check.h"

#include <algorithm>

#include "design/part_connections.h"
#include "design/part_grid.h"

namespace apo::design {

// NaN fails the >= comparison, so the negated form answers true for it where thrustToWeight < 1
// would answer false; exactly 1 can lift off.
bool CannotLiftOff(float thrustToWeight) {
    return !(thrustToWeight >= 1.0f);
}

LaunchWarning CheckLaunch(const PartGrid& grid) {
    if (!grid.HasAnyParts()) return LaunchWarning::NoParts;
    if (!grid.HasControlAuthority()) return LaunchWarning::NoControl;
    if (PartsCutOffFromControl(grid.parts) > 0) return LaunchWarning::Detached;
    if (HasEngine(grid) && CannotLiftOff(grid.GetTWR())) return LaunchWarning::LowThrust;
    if (!grid.HasParachute()) return LaunchWarning::NoParachute;
    return LaunchWarning::None;
}

bool HasEngine(const PartGrid& grid) {
    // A part without a definition or template counts as having no engine; the tests guard the
    // pointers from left to right.
    return std::any_of(grid.parts.begin(), grid.parts.end(), [](const auto& p) {
        return p->partData && p->partData->partTemplate &&
               p->partData->partTemplate->HasModule("EngineModule");
    });
}

std::string LaunchConfirmCaption(const texts::MessageTable& table) {
    return std::string(table.Get("launch.confirm"));
}

LaunchWarningText WarningText(LaunchWarning warning, const texts::MessageTable& table) {
    auto text = [&](std::string_view key) { return std::string(table.Get(key)); };
    switch (warning) {
        case LaunchWarning::NoControl:
            return {text("launch.noControl"), 1200, 175, text("launch.noControlCancel")};
        case LaunchWarning::Detached:
            return {text("launch.detached"), 1200, 300, text("launch.cancel")};
        case LaunchWarning::LowThrust:
            return {text("launch.lowThrust"), 1220, 395, text("launch.cancel")};
        case LaunchWarning::NoParachute:
            return {text("launch.noParachute"), 1050, 95, text("launch.cancel")};
        default:
            return {"", 0, 0, ""};
    }
}

}  // namespace apo::design
