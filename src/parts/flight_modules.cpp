/*
 * Fills the module registry with one factory for each flight module class, keyed by a class name,
 * so that modules can be made from the names in part templates.
 */
#include "parts/flight_modules.h"

#include "parts/docking_port_module.h"
#include "parts/engine_module.h"
#include "parts/fairing_module.h"
#include "parts/landing_leg_module.h"
#include "parts/module_registry.h"
#include "parts/parachute_module.h"
#include "parts/rcs_module.h"
#include "parts/separator_module.h"
#include "parts/torque_module.h"
#include "parts/wheel_module.h"

namespace apo::parts {

void RegisterFlightModules() {
    // The initializer of a local static runs once, on the first call, and simultaneous first calls
    // wait for it; later calls register nothing. A new flight module class needs its own entry
    // here before templates can name it.
    static const bool done = [] {
        RegisterModuleClass("EngineModule", [] { return std::make_unique<EngineModule>(); });
        RegisterModuleClass("TorqueModule", [] { return std::make_unique<TorqueModule>(); });
        RegisterModuleClass("RcsModule", [] { return std::make_unique<RcsModule>(); });
        RegisterModuleClass("SeparatorModule", [] { return std::make_unique<SeparatorModule>(); });
        RegisterModuleClass("FairingModule", [] { return std::make_unique<FairingModule>(); });
        RegisterModuleClass("ParachuteModule", [] { return std::make_unique<ParachuteModule>(); });
        RegisterModuleClass("LandingLegModule",
                            [] { return std::make_unique<LandingLegModule>(); });
        RegisterModuleClass("DockingPortModule",
                            [] { return std::make_unique<DockingPortModule>(); });
        RegisterModuleClass("WheelModule", [] { return std::make_unique<WheelModule>(); });
        return true;
    }();
    (void)done;
}

}  // namespace apo::parts
