/*
 * Turns JSON module records into numbers and display text. Field lookups end in one strict number
 * reader, so a wrong type, a missing member or a bad index comes back as nullopt. The description
 * builder reads its fields through those lookups, replaces nullopt with 0, and fills message-table
 * templates with the results. Nothing here changes the template, and no state is kept between
 * calls apart from one constant list of type names.
 */
#include "design/module_values.h"

#include <cmath>

namespace apo::design {

namespace {

// Strings, booleans and null are not converted, and NaN or infinity is refused before narrowing to
// float.
std::optional<float> Number(const json::Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return float(d);
}

// The pointer refers into o, so it is valid only while o lives unchanged. A non-object is treated
// like an object without the key.
const json::Json* Member(const json::Json& o, std::string_view key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(std::string(key));
    return it == o.end() ? nullptr : &*it;
}

bool ShowsParameters(const PartData::ModuleRecord& m) {
    return json::GetBool(m.record, "showParametersDescription", true);
}

}  // namespace

// A plain number wins, then "slot", then "value". Once "slot" is present the result depends on it
// alone: a bad slot gives nullopt even if "value" is there too.
std::optional<float> TemplateFloat(const PartData::Template& t, const json::Json& field) {
    if (auto n = Number(field)) return n;
    if (!field.is_object()) return std::nullopt;
    if (const json::Json* slot = Member(field, "slot")) {
        if (!slot->is_number_integer()) return std::nullopt;
        const long long index = slot->get<long long>();
        const PartData::ModuleRecord* values = nullptr;
        if (const json::Json* module = Member(field, "module")) {
            if (!module->is_number_integer()) return std::nullopt;
            // Compared as a signed 64-bit number before the cast, so -1 is refused instead of
            // wrapping to a huge index.
            const long long m = module->get<long long>();
            if (m < 0 || m >= (long long)t.modules.size()) return std::nullopt;
            values = &t.modules[std::size_t(m)];
            if (values->type != "ValuesModule") return std::nullopt;
        } else {
            values = t.FindModule("ValuesModule");
        }
        if (!values) return std::nullopt;
        const json::Json* list = Member(values->record, "values");
        if (!list || !list->is_array() || index < 0 || index >= (long long)list->size())
            return std::nullopt;
        const json::Json* value = Member((*list)[std::size_t(index)], "floatValue");
        // A slot without "floatValue" counts as 0, while one whose "floatValue" is not a number
        // gives nullopt.
        return value ? Number(*value) : std::optional<float>(0.0f);
    }
    if (const json::Json* value = Member(field, "value")) return Number(*value);
    return std::nullopt;
}

// An absent key and an unusable field both give nullopt, so callers cannot tell them apart.
std::optional<float> TemplateFloat(const PartData::Template& t, const PartData::ModuleRecord& m,
                                   std::string_view key) {
    const json::Json* field = Member(m.record, key);
    return field ? TemplateFloat(t, *field) : std::nullopt;
}

std::string_view ResourceNameKey(std::string_view type) {
    if (type == "Fuel") return "resource.fuel";
    if (type == "SolidFuel") return "resource.solidFuel";
    if (type == "Power") return "resource.power";
    return {};
}

std::string_view ResourceUnit(std::string_view type) {
    if (type == "Fuel" || type == "SolidFuel") return "t";
    return {};
}

// Module types without a branch below add no lines, as does a record that switches its description
// off.
std::vector<std::string> ModuleDescriptionLines(const PartData::Template& t,
                                                const PartData::ModuleRecord& m,
                                                const texts::MessageTable& table) {
    std::vector<std::string> lines;
    if (!ShowsParameters(m)) return lines;
    // Unreadable fields become 0, so a line is still written, showing zero, instead of being
    // dropped.
    auto value = [&](std::string_view key) { return TemplateFloat(t, m, key).value_or(0.0f); };
    auto resourceName = [&](const std::string& type) {
        const std::string_view key = ResourceNameKey(type);
        // A resource type without a message key is shown under its raw type name.
        return std::string(key.empty() ? std::string_view(type) : table.Get(key));
    };
    if (m.type == "ResourceModule") {
        const std::string type = json::GetString(m.record, "resourceType", "Fuel");
        lines.push_back(table.Format(
            "part.resourceAmount",
            {resourceName(type), FloatText(value("resourceSpace")), ResourceUnit(type)}));
    } else if (m.type == "FlowModule") {
        const std::string type = json::GetString(m.record, "resourceType", "Fuel");
        // Any flow type other than "Positive", including a missing one, is described as consuming.
        const bool produces = json::GetString(m.record, "flowType", "Negative") == "Positive";
        lines.push_back(
            table.Format(produces ? "part.flowProduces" : "part.flowConsumes",
                         {resourceName(type), FloatText(value("maxFlow")), ResourceUnit(type)}));
    } else if (m.type == "EngineModule") {
        const float thrust = value("thrust"), consumption = value("consumption");
        lines.push_back(table.Format("part.thrust", {FloatText(thrust)}));
        // The test avoids dividing by zero; no consumption shows 0. The cast drops the fraction:
        // thrust 100 and consumption 0.5 give 20.4, shown as 20.
        const float isp = consumption > 0 ? thrust / consumption / 9.8f : 0.0f;
        lines.push_back(table.Format("part.isp", {std::to_string(int(isp))}));
    } else if (m.type == "RcsModule") {
        const float thrust = value("thrust"), consumption = value("resourceConsuption");
        lines.push_back(table.Format("part.rcsThrust", {FloatText(thrust)}));
        const float isp = consumption > 0 ? thrust / consumption / 9.8f : 0.0f;
        lines.push_back(table.Format("part.rcsIsp", {std::to_string(int(isp))}));
    } else if (m.type == "TorqueModule") {
        lines.push_back(table.Format("part.torque", {FloatText(value("torque"))}));
    } else if (m.type == "SeparatorModule") {
        float length = 0;
        // The force is stored as an [x, y] pair and shown as its length, so [3, 4] gives 5.
        // Anything but a two-element array leaves 0.
        if (const json::Json* f = Member(m.record, "separationForce");
            f && f->is_array() && f->size() == 2) {
            const float x = Number((*f)[0]).value_or(0), y = Number((*f)[1]).value_or(0);
            length = std::sqrt(x * x + y * y);
        }
        lines.push_back(table.Format("part.separationForce", {FloatText(length)}));
    }
    return lines;
}

const std::vector<std::string_view>& KnownModuleTypes() {
    // Built on the first call and kept until the program ends, so the returned reference and its
    // views of string literals stay valid.
    static const std::vector<std::string_view> types = {
        "ControlModule",    "ValuesModule",  "LinkModule",      "ResourceModule",
        "FlowModule",       "EngineModule",  "RcsModule",       "TorqueModule",
        "SeparatorModule",  "FairingModule", "ParachuteModule", "DockingPortModule",
        "LandingLegModule", "WheelModule",   "MoveModule"};
    return types;
}

}  // namespace apo::design
