/*
 * Applies engine thrust, reaction torque and RCS to a vessel through its PartsManager and that
 * manager's body. Each function copes with a missing body by applying nothing. The player's turn
 * input steers only the main vessel's torque; other vessels, or a main vessel without input, have
 * their spin damped.
 */
#include "flight/flight_forces.h"

#include <algorithm>
#include <cmath>

#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/flight_util.h"
#include "parts/parts_manager.h"
#include "parts/rcs_module.h"
#include "platform/physics/body.h"

namespace apo::parts {

float ApplyThrustForce(PartsManager& pm, float engineGimbal, const Vessel::Throttle& t,
                       Vessel& vessel) {
    float total = 0;
    if (!pm.rb2d) return total;
    const bool main = IsMainVessel(&vessel);
    for (EngineModule* e : pm.engineModules) {
        e->ApplyThrust(total, *pm.rb2d, e->engineOn.boolValue ? engineGimbal : 0.0f, t, main);
    }
    return total;
}

// Returns true only when the main vessel gets turn input without control authority.
bool ApplyTorqueForce(PartsManager& pm, bool controlAuthority, float& axis, Vessel& vessel,
                      float turnInput, float dt) {
    const float tau = pm.torque;
    physics::Body* body = pm.rb2d;
    if (!(tau > 0) || !body) return false;
    const bool main = IsMainVessel(&vessel);
    if (!controlAuthority) {
        axis = 0;
        return main && turnInput != 0;
    }
    const float mass = body->Mass();
    if (!(mass > 0)) return false;
    const float k = (tau / mass) / dt;
    float w = body->AngularVelocityDeg();
    if (main && turnInput != 0) {
        axis = turnInput;
        w -= k * turnInput * dt;
    } else {
        // Here k * dt is tau / mass, the most spin one call can remove. If that is 2, a spin of
        // 0.5 gives axis 0.25 and stops exactly, while 10 gives axis 1 and leaves 8.
        axis = std::clamp(w / (k * dt), -1.0f, 1.0f);
        w -= k * axis * dt;
    }
    body->SetAngularVelocityDeg(w);
    return false;
}

bool ApplyRcs(Vessel& vessel, float axis, float direction, bool directionInput, float turnInput,
              float dt) {
    PartsManager& pm = vessel.partsManager;
    if (pm.rcsModules.empty() || !pm.rb2d) {
        vessel.RCS = false;
        return true;
    }
    double fuel = 0;
    for (RcsModule* r : pm.rcsModules)
        r->UseRcs(*pm.rb2d, vessel, axis, direction, directionInput, fuel, turnInput, dt);
    // The modules first add up their use in fuel, which is then drawn in one go; a shortage
    // switches RCS off and is the only case returning false.
    if (!pm.TakeFromAllFuelGrups(fuel)) {
        vessel.RCS = false;
        StopRcsEffects(vessel);
        return false;
    }
    return true;
}

}  // namespace apo::parts
