#pragma once
// Registers the flight modules (engines, reaction wheels, RCS, separators, fairings,
// parachutes, landing legs) with the module registry, so part templates make them. Safe to
// call more than once; call it before loading a part database.

namespace apo::parts {

void RegisterFlightModules();

}  // namespace apo::parts
