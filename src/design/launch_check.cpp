#include "design/launch_check.h"

#include <algorithm>

#include "design/part_connections.h"
#include "design/part_grid.h"

namespace apo::design {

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
    return std::any_of(grid.parts.begin(), grid.parts.end(), [](const auto& p) {
        return p->partData && p->partData->partTemplate &&
               p->partData->partTemplate->HasModule("EngineModule");
    });
}

LaunchWarningText WarningText(LaunchWarning warning) {
    switch (warning) {
        case LaunchWarning::NoControl:
            return {"你的火箭没有太空舱，将无法控制", 1200, 175, "取消发射"};
        case LaunchWarning::Detached:
            return {"有零件没有连接到太空舱，发射时会脱落//它们在编辑区中标为红色", 1200, 300,
                    "取消"};
        case LaunchWarning::LowThrust:
            return {"你的引擎不够强大，无法举起火箭//要么使用更强大的发动机，要么减少火箭的质量",
                    1220, 395, "取消"};
        case LaunchWarning::NoParachute:
            return {"你的火箭没有降落伞", 1050, 95, "取消"};
        default:
            return {"", 0, 0, ""};
    }
}

}  // namespace apo::design
