/*
 * Connects a torque value to the vessel's total. The value may sit in a shared slot, whose
 * subscribers can name the Torque method; a call to it makes the vessel's parts manager update its
 * sum.
 */
#include "parts/torque_module.h"

#include "parts/flight_util.h"

#include "parts/part.h"
#include "parts/resource.h"
#include "parts/template_reader.h"
#include "parts/vessel.h"

namespace apo::parts {

std::vector<std::string> TorqueModule::DescriptionVariables() const {
    if (!showParametersDescription) return {};
    return {TextsOf(part).Format("part.torque", {DescriptionNumber(torque.FloatValue())})};
}

FloatCallback TorqueModule::FloatMethod(std::string_view name) {
    if (name == "Torque") return [this](float v) { Torque(v); };
    return {};
}

bool TorqueModule::ReadTemplate(const json::Json& record, TemplateReader& reader,
                                std::string& error) {
    showParametersDescription = json::GetBool(record, "showParametersDescription", true);
    if (!reader.ReadHolder(record, "torque", torque, error)) return false;
    // Checks the resolved value, so a number that came from a shared slot is covered too.
    if (!std::isfinite(torque.FloatValue())) {
        error = "torque must be a number";
        return false;
    }
    return true;
}

// The argument is unused because the total is updated as a whole; a part without a vessel skips
// this.
void TorqueModule::Torque(float) {
    if (part && part->vessel) part->vessel->partsManager.UpdateTorque();
}

}  // namespace apo::parts
