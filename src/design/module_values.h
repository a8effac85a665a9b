#pragma once
// Reading the numbers of a template's module records without the flight modules: value fields
// (a number, {"value": v}, or {"slot": i[, "module": m]} naming a ValuesModule slot of the same
// part), and the description lines each module type adds to the part description.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/part_data.h"
#include "platform/json/json.h"
#include "texts/message_table.h"

namespace apo::design {

// The value a field starts with; nullopt when absent or not a value.
std::optional<float> TemplateFloat(const PartData::Template& t, const json::Json& field);
std::optional<float> TemplateFloat(const PartData::Template& t, const PartData::ModuleRecord& m,
                                   std::string_view key);

// The message key of a resource's name ("resource.fuel" for "Fuel"); empty for an unknown
// resource type. The unit of its amounts ("t" for the fuels).
std::string_view ResourceNameKey(std::string_view resourceType);
std::string_view ResourceUnit(std::string_view resourceType);

// The lines a module adds to its part's description, in the table's words.
std::vector<std::string> ModuleDescriptionLines(const PartData::Template& t,
                                                const PartData::ModuleRecord& m,
                                                const texts::MessageTable& table);

// The module type names the catalogue may use.
const std::vector<std::string_view>& KnownModuleTypes();

}  // namespace apo::design
