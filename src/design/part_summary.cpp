/*
 * Adds up a part's figures from its areas and its template's module records, then writes them as
 * JSON. PartSummaryJson takes its numbers from FiguresOf, so both agree; the JSON size is the
 * footprint's max minus min. Without a template the resource and thrust sums stay 0 and dry mass
 * equals mass.
 */
#include "design/part_summary.h"

#include <algorithm>
#include <cmath>

#include "design/module_values.h"

namespace apo::design {

PartFigures FiguresOf(const PartData& part) {
    PartFigures f;
    f.mass = part.Mass();
    // The first corner seeds both bounds, so the origin is not counted by accident: an area from
    // (2, 1) sized (2, 3) gives min (2, 1) and max (4, 4).
    bool any = false;
    for (const PartData::Area& a : part.areas)
        for (Vec2 c : {a.start, a.start + a.size}) {
            f.min = any ? Vec2{std::min(f.min.x, c.x), std::min(f.min.y, c.y)} : c;
            f.max = any ? Vec2{std::max(f.max.x, c.x), std::max(f.max.y, c.y)} : c;
            any = true;
        }
    if (part.partTemplate) {
        const PartData::Template& t = *part.partTemplate;
        for (const PartData::ModuleRecord& m : t.modules) {
            if (m.type == "ResourceModule") {
                const float amount = TemplateFloat(t, m, "resourceAmount").value_or(0);
                f.resource += amount;
                // Power stays in the resource total but is not subtracted from the mass below.
                if (json::GetString(m.record, "resourceType", "") != "Power")
                    f.propellant += amount;
            } else if (m.type == "EngineModule") {
                f.thrust += json::GetFloat(m.record, "thrust", 0);
                f.consumption += TemplateFloat(t, m, "consumption").value_or(0);
            }
        }
    }
    // Rounded to micro-tonnes so that listings show 2.4 and not 2.3999999.
    f.dryMass = float(std::round((double(f.mass) - double(f.propellant)) * 1e6) / 1e6);
    return f;
}

json::Json PartSummaryJson(const PartData& part) {
    const PartFigures f = FiguresOf(part);
    json::Json j = json::Json::object();
    j["name"] = part.name;
    j["kind"] = part.kind;
    j["mass"] = json::FloatForJson(f.mass);
    j["dryMass"] = json::FloatForJson(f.dryMass);
    j["size"] = {json::FloatForJson(f.max.x - f.min.x), json::FloatForJson(f.max.y - f.min.y)};
    // Consumption is listed only together with a positive thrust.
    if (f.thrust > 0) {
        j["thrust"] = json::FloatForJson(f.thrust);
        j["consumption"] = json::FloatForJson(f.consumption);
    }
    if (f.resource > 0) j["fuel"] = json::FloatForJson(f.resource);
    if (part.hidden) j["hidden"] = true;
    j["displayName"] = part.displayName;
    return j;
}

}  // namespace apo::design
