/*
 * Turns resource kinds into display names and units, parses the names used in templates, and
 * formats numbers for part descriptions.
 */
#include "parts/resource.h"

#include <cstdio>

namespace apo::parts {

std::string Resource::GetResourceName(Type type, const texts::MessageTable& table) {
    switch (type) {
        case Type::Fuel:
            return std::string(table.Get("resource.fuel"));
        case Type::SolidFuel:
            return std::string(table.Get("resource.solidFuel"));
        case Type::Power:
            return std::string(table.Get("resource.power"));
    }
    return "";
}

std::string Resource::GetResourceUnit(Type type) {
    return type == Type::Power ? "" : "t";
}

// The match is exact, including case; an unknown name gives an empty optional, which the caller
// must turn into an error.
std::optional<Resource::Type> Resource::Parse(std::string_view name) {
    if (name == "Fuel") return Type::Fuel;
    if (name == "SolidFuel") return Type::SolidFuel;
    if (name == "Power") return Type::Power;
    return std::nullopt;
}

std::string DescriptionNumber(float value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.7g", double(value));
    return buffer;
}

}  // namespace apo::parts
