/*
 * Reads a docking port's settings and switches the port on or off. Loading, authored events and
 * direct calls all go through SetEnabled, and the part's joints decide which ports are affected.
 */
#include "parts/docking_port_module.h"

#include <cmath>

#include "parts/joint.h"
#include "parts/part.h"
#include "platform/log/log.h"

namespace apo::parts {

bool DockingPortModule::ReadTemplate(const json::Json& record, TemplateReader&,
                                     std::string& error) {
    pullDistance = json::GetFloat(record, "pullDistance", 0);
    pullForce = json::GetFloat(record, "pullForce", 0);
    dockDistance = json::GetFloat(record, "dockDistance", 0);
    // Written as !(v > 0) so that NaN is refused along with 0 and negatives. A missing field reads
    // 0, so all three are mandatory.
    for (float v : {pullDistance, pullForce, dockDistance})
        if (!(v > 0) || !std::isfinite(v)) {
            error = "pullDistance, pullForce and dockDistance must be above 0";
            return false;
        }
    return true;
}

// The part's joints must be in place before this runs; one joint to another port is enough to
// switch off.
void DockingPortModule::OnPartLoaded() {
    if (!part) return;
    for (const auto& joint : part->joints) {
        Part* other = joint->Other(part);
        if (other && other->GetModule<DockingPortModule>()) {
            SetEnabled(false);
            return;
        }
    }
}

// The callbacks keep a plain pointer to this module, so they must not outlive it. Both ignore the
// argument.
std::function<void()> DockingPortModule::EventMethod(std::string_view name, float argument) {
    if (name == "Enable") return [this] { Enable(); };
    if (name == "EnableOther") return [this] { EnableOther(); };
    return Module::EventMethod(name, argument);
}

void DockingPortModule::Enable() {
    SetEnabled(true);
}

void DockingPortModule::EnableOther() {
    if (!part) return;
    // Reaches only ports joined at the moment of the call, so it has to run before the joint is
    // broken.
    for (const auto& joint : part->joints)
        if (Part* other = joint->Other(part))
            if (auto* port = other->GetModule<DockingPortModule>()) port->SetEnabled(true);
}

void DockingPortModule::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    log::Debug("docking port ", on ? "enabled" : "disabled");
}

}  // namespace apo::parts
